#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace zorn::detail {

// How a server serves, from its JSON configuration file, e.g.
//   {"address": "127.0.0.1", "port": 8300, "maxBodyBytes": 4194304,
//    "readTimeoutMs": 5000, "writeTimeoutMs": 5000, "threads": 16,
//    "maxSubscriptions": 8, "heartbeatMs": 2000}
// Every member is optional; port 0 picks a free port.
struct ServerConfiguration {
    std::string address = "127.0.0.1";
    int port = 0;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds readTimeout{5000};
    std::chrono::milliseconds writeTimeout{5000};
    // Request threads; each open event stream holds one of them.
    std::size_t threads = 16;
    // Event streams beyond this are refused, so that requests keep threads.
    std::size_t maxSubscriptions = 8;
    // Idle event streams get a comment line this often, which shows both
    // sides that the stream is alive.
    std::chrono::milliseconds heartbeat{2000};

    // Defaults when the file does not exist (logged); throws
    // std::runtime_error when it is unreadable or a value is bad.
    static ServerConfiguration Load(const std::string& path);
};

}  // namespace zorn::detail
