#pragma once

#include <sys/types.h>

#include "platform/com/transport/Endpoint.h"

namespace rin::com::someip {

// Owns one socket descriptor and closes it. Copies are deleted: a copy would
// close the descriptor while the original still uses it.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Fd() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }

    // A listening socket. A unix socket file gets `mode` before the first connection can come
    // in; a stale socket file is replaced, a live one or any other file is left alone. Throws
    // std::runtime_error with the reason.
    static Socket Listen(const Endpoint& endpoint, mode_t mode);
    // A connected, non-blocking socket; an invalid one when nobody listens there.
    static Socket Connect(const Endpoint& endpoint);
    // The next connection of a listener, non-blocking; an invalid one when none is waiting.
    static Socket Accept(const Socket& listener);

private:
    void Close();

    int m_fd = -1;
};

}  // namespace rin::com::someip
