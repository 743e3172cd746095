/*
 * Starts the vehicle certificates resource with its path and the service's descriptions, and makes
 * its elements through the certificate class.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificates.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncVehicleCertificates::PncVehicleCertificates()
    : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> PncVehicleCertificates::MakeElement(const ara::rest::Uuid& uuid,
                                                                         const ara::rest::Uri& uri, std::string name) {
    // The element's type comes in through this resource's own header, which needs it for its typed
    // list of elements.
    return PncVehicleCertificateObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
