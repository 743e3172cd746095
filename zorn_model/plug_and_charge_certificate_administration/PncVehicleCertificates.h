#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorn_model/described/DescribedResource.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificateObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The vehicle certificate elements.
class PncVehicleCertificates : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/pncVehicleCertificates";
    static constexpr const char* kName = "pncVehicleCertificates";

    PncVehicleCertificates();

    // A PncVehicleCertificateObject, made by PncVehicleCertificateObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;

    // Every element, in the library's order; empty for an empty resource.
    std::vector<std::shared_ptr<PncVehicleCertificateObject>> GetPncVehicleCertificateObjects() const {
        return GetElementsOf<PncVehicleCertificateObject>();
    }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
