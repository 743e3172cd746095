#pragma once

#include "platform/com/transport/Service_deployment.h"

namespace rin::com::someip {

// A found service instance, as a search hands it to its handler; a proxy is
// built from one.
class Service_handle {
public:
    explicit Service_handle(Service_deployment deployment) : m_deployment(std::move(deployment)) {}

    const Service_deployment& Deployment() const { return m_deployment; }

private:
    Service_deployment m_deployment;
};

}  // namespace rin::com::someip
