/*
 * Creates switch indication elements, which differ from switch controls in the resource they
 * belong to and the description they use, not in their property accessors.
 */
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndicationObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndications.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// Must use the kName of SwitchIndications: with that of SwitchControls the code would still
// compile, but the values would be checked against the wrong description.
SwitchIndicationObject::SwitchIndicationObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : SwitchElement(uuid, std::move(uri), std::move(name),
                    DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(SwitchIndications::kName)) {}

std::shared_ptr<SwitchIndicationObject> SwitchIndicationObject::Make(const std::string& name,
                                                                     const ara::rest::Uuid& uuid,
                                                                     const ara::rest::Uri& uri) {
    return MakeIn<SwitchIndicationObject>(SwitchIndications::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
