/*
 * Sends and receives without blocking in the call itself, whatever mode the socket is in, and
 * retries calls that a signal interrupted.
 */
#include "platform/zorn/detail/NonBlockingSocket.h"

#include <sys/socket.h>

#include <cerrno>

namespace zorn::detail {

// Partial sends resume at `written`. Only a full send buffer calls `writable`, which does the
// waiting; its false ends the send, possibly with part of the bytes gone.
bool NonBlockingSocket::SendAll(int socket, const std::string& bytes, const std::function<bool()>& writable) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(socket, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !writable()) {
            return false;
        }
    }
    return true;
}

ssize_t NonBlockingSocket::Receive(int socket, char* data, std::size_t size) {
    while (true) {
        const ssize_t received = ::recv(socket, data, size, MSG_DONTWAIT);
        if (received >= 0 || errno != EINTR) {
            return received;
        }
    }
}

}  // namespace zorn::detail
