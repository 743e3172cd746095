/*
 * Starts the status resource with its path and the service's descriptions, and passes element
 * creation on to the status element's class.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncStatus.h"

#include "zorn_model/plug_and_charge_certificate_administration/PncStatusObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncStatus::PncStatus() : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> PncStatus::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                            std::string name) {
    // Nothing here stops a second status element from being made; this method builds one per call.
    return PncStatusObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
