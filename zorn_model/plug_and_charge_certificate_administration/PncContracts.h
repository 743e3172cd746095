#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The contracts; a client creates one with the reference of an uploaded installation response.
class PncContracts : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/pncContracts";
    static constexpr const char* kName = "pncContracts";

    PncContracts();

    // A PncContractObject, made by PncContractObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
