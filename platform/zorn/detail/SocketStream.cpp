/*
 * Sends bytes once the stream reports the socket writable, retrying only when a signal interrupted
 * the call.
 */
#include "platform/zorn/detail/SocketStream.h"

#include <sys/socket.h>

#include <cerrno>

namespace zorn::detail {

ssize_t SocketStream::write(const char* ptr, size_t size) {
    if (!is_writable()) {
        return -1;
    }
    while (true) {
        // May take fewer than size bytes; the count is returned as it is.
        const ssize_t written = ::send(m_socket, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        return written;
    }
}

}  // namespace zorn::detail
