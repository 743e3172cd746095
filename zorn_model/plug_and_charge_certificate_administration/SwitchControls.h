#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorn_model/described/DescribedResource.h"
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControlObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The switch controls (activation, reporting of unknown root CA certificates).
class SwitchControls : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/switchControls";
    static constexpr const char* kName = "switchControls";

    SwitchControls();

    // A SwitchControlObject, made by SwitchControlObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;

    // Every element, in the library's order; empty for an empty resource.
    std::vector<std::shared_ptr<SwitchControlObject>> GetSwitchControlObjects() const {
        return GetElementsOf<SwitchControlObject>();
    }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
