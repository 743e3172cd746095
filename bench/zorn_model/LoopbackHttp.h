#pragma once

#include <cstddef>
#include <string>

namespace pnc::bench {

// A client of a server on loopback for benchmarks: fixed request bytes on a
// connection of their own, so that what is measured is the server's work and
// the same source serves any server version.
class LoopbackHttp {
public:
    // What came back: the status (0 when none came), every byte of the
    // answer, its head included, and the head alone (up to its blank line).
    struct Answer {
        int status = 0;
        std::size_t bytes = 0;
        std::string head;
    };

    explicit LoopbackHttp(int port) : m_port(port) {}

    // Sends the request, which asks for "Connection: close", and reads the
    // answer to its end, keeping only its head: a large body costs the
    // client no more than its reads.
    Answer Exchange(const std::string& request) const;
    // Sends the request for an event stream and reads until its first event
    // ended: false when none came.
    bool FirstEvent(const std::string& request) const;

    // A connected socket with the request sent; -1 on failure.
    static int Send(int port, const std::string& request);
    // The status of an answer's head; 0 when it has none.
    static int StatusOf(const std::string& head);

private:
    const int m_port;
};

}  // namespace pnc::bench
