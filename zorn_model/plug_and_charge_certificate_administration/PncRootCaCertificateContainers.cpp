/*
 * Starts the root CA containers resource with its path and the service's descriptions, and makes
 * its elements through the container class's factory.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainers.h"

#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainerObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PncRootCaCertificateContainers::PncRootCaCertificateContainers()
    : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> PncRootCaCertificateContainers::MakeElement(const ara::rest::Uuid& uuid,
                                                                                 const ara::rest::Uri& uri,
                                                                                 std::string name) {
    // The name moves to the front for Make. The pointer to the concrete class converts to the base
    // pointer, which needs the full type from the include above.
    return PncRootCaCertificateContainerObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
