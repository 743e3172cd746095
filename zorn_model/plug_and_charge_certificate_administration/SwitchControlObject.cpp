/*
 * Creates switch control elements; the properties they share with switch indications come from
 * SwitchElement, and only the description and the path are chosen here.
 */
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControlObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControls.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// SwitchElement inherits DescribedElement's constructors, so the order is again Uuid, URI, name.
// The kName given here decides which description the switch values are checked against.
SwitchControlObject::SwitchControlObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : SwitchElement(uuid, std::move(uri), std::move(name),
                    DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(SwitchControls::kName)) {}

std::shared_ptr<SwitchControlObject> SwitchControlObject::Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                               const ara::rest::Uri& uri) {
    return MakeIn<SwitchControlObject>(SwitchControls::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
