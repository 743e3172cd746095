#pragma once

#include <httplib.h>

namespace zorn::detail {

// One end of a connection as the HTTP library writes to it: a write waits
// until the socket takes bytes (as the stream's readiness says) and never
// blocks or raises a signal on a closed peer. What limits reads is left to
// the stream of each side.
class SocketStream : public httplib::Stream {
public:
    explicit SocketStream(socket_t socket) : m_socket(socket) {}

    ssize_t write(const char* ptr, size_t size) override;
    socket_t socket() const override { return m_socket; }

protected:
    const socket_t m_socket;
};

}  // namespace zorn::detail
