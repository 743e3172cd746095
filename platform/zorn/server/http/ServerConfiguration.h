#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/zorn/common/detail/AcceptedRange.h"

namespace zorn::detail {

// How a server serves, from its JSON configuration file, e.g.
//   {"address": "127.0.0.1", "port": 8300, "maxBodyBytes": 4194304,
//    "readTimeoutMs": 5000, "writeTimeoutMs": 5000, "threads": 16,
//    "maxSubscriptions": 8, "heartbeatMs": 2000, "maxConnections": 64,
//    "requestTimeoutMs": 10000, "headTimeoutMs": 3000,
//    "keepAliveTimeoutMs": 5000, "maxHeaderBytes": 65536,
//    "maxHeaderLines": 100, "maxLineBytes": 8192, "maxJsonBytes": 65536,
//    "maxJsonMembers": 256}
// Every member is optional; port 0 picks a free port.
struct ServerConfiguration {
    // The file the configuration comes from (whether or not it exists).
    std::string path;
    std::string address = "127.0.0.1";
    int port = 0;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
    // A body read as JSON is refused before it is parsed when it is larger
    // (413) or holds more members in all (400): its parse would cost time
    // that grows with the square of its members.
    std::size_t maxJsonBytes = 64 * 1024;
    std::size_t maxJsonMembers = 256;
    // The longest wait for the next bytes of a request, and for a write.
    std::chrono::milliseconds readTimeout{5000};
    std::chrono::milliseconds writeTimeout{5000};
    // Threads kept for connections; each open event stream holds one of them.
    std::size_t threads = 16;
    // Open connections at most; more threads are started for them while
    // needed, and a connection beyond is answered 503 and closed.
    std::size_t maxConnections = 64;
    // A request's line, header block and body must have come within this time
    // from its first byte, so that a client sending a byte at a time cannot
    // hold its connection; otherwise 408 (or nothing) and the connection ends.
    std::chrono::milliseconds requestTimeout{10000};
    // A request's line and header block must have come within this time
    // (the first request's from the connection's start), however slowly
    // each byte came; otherwise 408 (or nothing) and the connection ends.
    std::chrono::milliseconds headTimeout{3000};
    // How long an open connection may wait for its next request.
    std::chrono::milliseconds keepAliveTimeout{5000};
    // A larger header block (request line included), or more header lines,
    // is answered 431 and the connection ends.
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxHeaderLines = 100;
    // A longer line of a request's head (the request line: 414), or chunk
    // size or trailer line of a chunked body, is answered 400 and the
    // connection ends; line ends are not counted.
    std::size_t maxLineBytes = 8192;
    // Event streams beyond this are refused, so that requests keep threads.
    std::size_t maxSubscriptions = 8;
    // Idle event streams get a comment line this often, which shows both
    // sides that the stream is alive.
    std::chrono::milliseconds heartbeat{2000};

    // The values that the caps of a request accept. The least of them let
    // the requests of common clients through: a request line of the 8000
    // bytes HTTP/1.1 recommends to take at least, and a head of it with the
    // fields a browser sends.
    static constexpr AcceptedRange kHeaderBytesAccepted{16384, 1 << 24};
    static constexpr AcceptedRange kHeaderLinesAccepted{32, 10000};
    static constexpr AcceptedRange kLineBytesAccepted{8000, 1 << 24};
    static constexpr AcceptedRange kBodyBytesAccepted{1, 1LL << 30};

    // Defaults when the file does not exist (logged); throws
    // std::runtime_error when it is unreadable or a value is bad.
    static ServerConfiguration Load(const std::string& path);
};

}  // namespace zorn::detail
