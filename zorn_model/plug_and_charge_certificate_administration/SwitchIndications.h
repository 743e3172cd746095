/*
 * Declares a described resource whose elements are created through the MakeElement override, which
 * hands them back as shared pointers to the base type zorn::ServerElement.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The switch indications (availability).
class SwitchIndications : public DescribedResource {
public:
    // The last path segment repeats kName, so a rename has to change both constants.
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/switchIndications";
    static constexpr const char* kName = "switchIndications";

    SwitchIndications();

    // A SwitchIndicationObject, made by SwitchIndicationObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
