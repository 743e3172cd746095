#pragma once

#include <string>

#include "bench/zorn_model/LoopbackHttp.h"

namespace pnc::bench {

// A keep-alive client of a server on loopback for benchmarks: requests one
// after the other on one connection, each answer read to the end of the body
// its Content-Length announces. A connection that the server ended, or said
// it would end ("Connection: close"), is opened anew for the next request.
class LoopbackConnection {
public:
    explicit LoopbackConnection(int port) : m_port(port) {}
    ~LoopbackConnection() { Close(); }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // Sends the request and reads its answer whole; a status of 0 when none
    // came, also on a connection opened anew.
    LoopbackHttp::Answer Exchange(const std::string& request);

private:
    // The answer on the open connection; a status of 0 when none came.
    LoopbackHttp::Answer Read();
    void Close();

    const int m_port;
    int m_socket = -1;
};

}  // namespace pnc::bench
