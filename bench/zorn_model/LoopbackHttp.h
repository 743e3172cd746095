#pragma once

#include <cstddef>
#include <string>

namespace pnc::bench {

// A client of a server on loopback for benchmarks: fixed request bytes on a
// connection of their own, so that what is measured is the server's work and
// the same source serves any server version.
class LoopbackHttp {
public:
    // What came back: the status (0 when none came) and every byte of the
    // answer, its head included.
    struct Answer {
        int status = 0;
        std::size_t bytes = 0;
    };

    explicit LoopbackHttp(int port) : m_port(port) {}

    // Sends the request, which asks for "Connection: close", and reads the
    // answer to its end, keeping only its status line: a large body costs the
    // client no more than its reads.
    Answer Exchange(const std::string& request) const;
    // Sends the request for an event stream and reads until its first event
    // ended: false when none came.
    bool FirstEvent(const std::string& request) const;

private:
    // A connected socket with the request sent; -1 on failure.
    int Send(const std::string& request) const;

    const int m_port;
};

}  // namespace pnc::bench
