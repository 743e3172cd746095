/*
 * Starts the contracts resource with its path and the service's descriptions, and leaves the
 * making of its elements to the contract class.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncContracts.h"

#include "zorn_model/plug_and_charge_certificate_administration/PncContractObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncContracts::PncContracts() : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> PncContracts::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                               std::string name) {
    // Make takes the name first, unlike this method. The element's full type must be included here
    // for its pointer to convert to the base pointer.
    return PncContractObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
