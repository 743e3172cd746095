#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The installed root CA containers; a client creates one with the reference of an uploaded container.
class PncRootCaCertificateContainers : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers";
    static constexpr const char* kName = "pncRootCaCertificateContainers";

    PncRootCaCertificateContainers();

    // A PncRootCaCertificateContainerObject, made by PncRootCaCertificateContainerObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
