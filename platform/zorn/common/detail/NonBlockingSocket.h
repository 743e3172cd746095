#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace zorn::detail {

// The calls on a non-blocking socket that the client and the server side
// make alike: neither a write to a peer that went away raises SIGPIPE, nor
// does an interrupted call count as a failure.
class NonBlockingSocket {
public:
    // Writes all of `pieces`, one after the other, gathered into as few sends
    // as the socket takes them in; each time it takes no more, `writable`
    // waits for it and says false when the wait ended otherwise (a timeout, a
    // stop). False when the bytes could not all be written.
    static bool SendAll(int socket, std::initializer_list<std::string_view> pieces,
                        const std::function<bool()>& writable);
    // What one recv without waiting gives: the bytes received, 0 at the
    // end, -1 with errno (EAGAIN when nothing is there yet).
    static ssize_t Receive(int socket, char* data, std::size_t size);
};

}  // namespace zorn::detail
