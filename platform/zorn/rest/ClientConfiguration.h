#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ara::rest {

// How a client reaches its services, from its JSON configuration file, e.g.
//   {"registries": ["http://127.0.0.1:8300"], "requestTimeoutMs": 3000,
//    "streamTimeoutMs": 10000, "reconnectIntervalMs": 1000}
// "registries" are the zorn servers whose service lists the client reads.
struct ClientConfiguration {
    std::vector<std::string> registries;
    // Connecting and each request.
    std::chrono::milliseconds requestTimeout{3000};
    // An event stream silent this long is taken as lost; longer than the
    // servers' heartbeat.
    std::chrono::milliseconds streamTimeout{10000};
    // Pause between attempts to restore a lost event stream.
    std::chrono::milliseconds reconnectInterval{1000};

    // Throws std::runtime_error when the file is missing, unreadable or holds
    // a bad value.
    static ClientConfiguration Load(const std::string& path);
};

}  // namespace ara::rest
