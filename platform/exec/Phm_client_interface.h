#pragma once

#include <string>

namespace ara::phm {

// What supervision entities and health channels need of the process's
// health-management client.
class Phm_client_interface {
public:
    virtual ~Phm_client_interface() = default;
    virtual const std::string& Name() const = 0;
};

}  // namespace ara::phm
