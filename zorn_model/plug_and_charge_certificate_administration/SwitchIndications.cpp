/*
 * Sets up a resource at kPath with the description texts for plug and charge certificate
 * administration, and builds its elements by delegating to SwitchIndicationObject::Make.
 */
#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndications.h"

#include "zorn_model/plug_and_charge_certificate_administration/SwitchIndicationObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

SwitchIndications::SwitchIndications()
    : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> SwitchIndications::MakeElement(const ara::rest::Uuid& uuid,
                                                                    const ara::rest::Uri& uri, std::string name) {
    // Make takes the name first, while this override receives it last, so the order changes here.
    return SwitchIndicationObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
