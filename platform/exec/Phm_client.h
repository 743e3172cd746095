#pragma once

#include <string>

#include "platform/exec/Phm_client_interface.h"

namespace ara::phm {

// The process's health-management client, named after the application's
// deployment.
class Phm_client : public Phm_client_interface {
public:
    explicit Phm_client(std::string name);

    const std::string& Name() const override { return m_name; }

private:
    std::string m_name;
};

}  // namespace ara::phm
