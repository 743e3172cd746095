#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::factory_reset {

// The reset domains of the vehicle.
class Resets : public DescribedResource {
public:
    static constexpr const char* kPath = "/FactoryReset/resets";
    static constexpr const char* kName = "resets";

    Resets();

    // A ResetObject, made by ResetObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::factory_reset
