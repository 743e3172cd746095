#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/transport/Endpoint.h"
#include "platform/com/transport/Peer_limits.h"

namespace rin::com::someip {

// Where and how one instance of a service is reached.
struct Service_deployment {
    // The service interface's qualified name, "orvel::services::authentictime::AuthenticTime".
    std::string service;
    // The instance identifier's text.
    std::string instance;
    std::uint16_t serviceId;
    Endpoint endpoint;
    std::uint8_t interfaceVersion;
    // How long a proxy waits for a reply before its future fails.
    std::chrono::milliseconds timeout;
    // The mode of a unix socket file.
    mode_t socketMode;
    // The most payload bytes a message may carry (the deployment's cap).
    std::size_t maxPayloadSize;
    // How often an endpoint that is not reachable is tried again (the deployment's discovery interval).
    std::chrono::milliseconds retryInterval;
    // What peers may hold of the instance (the deployment's limits).
    Peer_limits limits;

    bool SameInstance(const Service_deployment& other) const {
        return service == other.service && instance == other.instance;
    }
};

}  // namespace rin::com::someip
