/*
 * Sends a list of buffers completely, or receives once, without blocking in the socket call
 * itself. SendAll keeps a list of what is left, shortens it after each partial send and leaves the
 * waiting to the caller's callback. Both functions retry at once after EINTR.
 */
#include "platform/zorn/common/detail/NonBlockingSocket.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zorn::detail {

bool NonBlockingSocket::SendAll(int socket, std::initializer_list<std::string_view> pieces,
                                const std::function<bool()>& writable) {
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const std::string_view piece : pieces) {
        // An empty piece left alone would make sendmsg return 0, which counts as a failure below.
        // With nothing to send the result is true and the socket is not touched.
        if (!piece.empty()) {
            left.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
    }
    std::size_t first = 0;
    while (first < left.size()) {
        msghdr message{};
        message.msg_iov = left.data() + first;
        message.msg_iovlen = left.size() - first;
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // Drops what went out: the pieces sent whole, then the front of the next.
            for (auto taken = static_cast<std::size_t>(sent); taken > 0;) {
                const std::size_t part = std::min(taken, left[first].iov_len);
                left[first].iov_base = static_cast<char*>(left[first].iov_base) + part;
                left[first].iov_len -= part;
                taken -= part;
                first += left[first].iov_len == 0 ? 1 : 0;
            }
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
