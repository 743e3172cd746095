#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/transport/Service_deployment.h"

namespace rin::com::someip {

// The SOME/IP deployment file: which service instances exist, their service
// ids and endpoints, and the limits of the layer. It is read afresh on each
// Load, so a changed file or environment takes effect for the next skeleton,
// proxy or search. Format (unknown keys are refused, to catch typos):
//   {
//     "max_message_size": 1048576,          optional, payload bytes a message may carry
//     "discovery_interval_ms": 100,         optional, how often an absent endpoint is tried again,
//                                           below first_message_timeout_ms
//     "max_connections": 64,                optional, open connections of an endpoint
//     "read_timeout_ms": 5000,              optional, time a peer has to complete a begun message
//     "first_message_timeout_ms": 5000,     optional, time a peer has to complete its first message
//     "max_queued_calls": 64,               optional, calls of a service waiting for or in their handler
//     "max_queued_call_bytes": 16777216,    optional, and their payload bytes
//     "services": [
//       { "service": "orvel::services::authentictime::AuthenticTime", "instance": "1",
//         "service_id": 4660, "endpoint": "unix:authentictime.sock",
//         "interface_version": 1,           optional
//         "timeout_ms": 3000,               optional, reply timeout of proxies
//         "socket_mode": "0600" }           optional, mode of a unix socket file
//     ]
//   }
class Deployment {
public:
    static constexpr const char* kFileName = "someip_deployment.json";
    static constexpr std::size_t kDefaultMaxMessageSize = 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};
    static constexpr std::chrono::milliseconds kDefaultDiscoveryInterval{100};

    // Reads the file from the settings' etc folder, with socket files in the runtime folder.
    // Throws std::invalid_argument naming the file and what is wrong.
    static Deployment Load();
    // `origin` names the text in error messages.
    static Deployment Parse(const std::string& text, const std::string& runtimeDir, const std::string& origin);

    // Nothing when the instance is not deployed.
    const Service_deployment* Find(const std::string& service, const std::string& instance) const;
    std::vector<Service_deployment> FindAll(const std::string& service) const;

    const std::vector<Service_deployment>& Services() const { return m_services; }
    const std::string& Origin() const { return m_origin; }

private:
    std::vector<Service_deployment> m_services;
    std::string m_origin;
};

}  // namespace rin::com::someip
