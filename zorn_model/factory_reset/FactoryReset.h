#pragma once

#include "zorn_model/described/DescribedService.h"

namespace zorn::server::factory_reset {

// The service through which clients trigger and follow factory resets.
// Its versions are added by the server that serves it.
class FactoryReset : public DescribedService {
public:
    static constexpr const char* kPath = "/FactoryReset";

    FactoryReset();
};

}  // namespace zorn::server::factory_reset
