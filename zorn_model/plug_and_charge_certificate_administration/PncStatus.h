/*
 * Declares the resource that holds the service's status element, with the constants the element's
 * class uses to find its path and description.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The status of the service.
class PncStatus : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/pncStatus";
    // PncStatusObject's constructor looks up its element description by this name. It equals the
    // last segment of kPath, so change both together.
    static constexpr const char* kName = "pncStatus";

    PncStatus();

    // A PncStatusObject, made by PncStatusObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
