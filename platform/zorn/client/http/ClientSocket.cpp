/*
 * Wraps a non-blocking TCP socket whose waits all go through poll in Await, against a fixed point
 * in time. One thread connects, sends and receives; another may call Stop, which shares the mutex
 * and m_stopped with ConnectTo. Stop only shuts the descriptor down, while closing is left to
 * ConnectTo and the destructor.
 */
#include "platform/zorn/client/http/ClientSocket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/zorn/common/detail/NonBlockingSocket.h"

namespace zorn::detail {
namespace {

// Rounds up, so 0.4 ms left polls for 1 ms; rounded down to 0, poll would return early and Receive
// would report a failure instead of a timeout. A passed deadline gives 0, since a negative value
// makes poll wait forever. The upper bound keeps the count within an int.
int MillisecondsUntil(ClientSocket::Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - ClientSocket::Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

}  // namespace

ClientSocket::ClientSocket(int socket) : m_socket(socket) {}

// Takes no lock, so no other thread may still be in Stop or about to call it.
ClientSocket::~ClientSocket() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool ClientSocket::Connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
    // Fixed before the name is resolved, so resolving and all addresses draw on the same time.
    const auto until = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        if (ConnectTo(address->ai_addr, address->ai_addrlen, address->ai_family, until)) {
            return true;
        }
    }
    return false;
}

bool ClientSocket::ConnectTo(const void* address, unsigned length, int family, Clock::time_point until) {
    {
        // Held while the descriptor is replaced, so that Stop cannot shut down a number that was
        // just closed and perhaps reused.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped) {
            return false;
        }
        // A failed attempt leaves its socket open; it is closed here before the next address,
        // which may be of another family.
        if (m_socket >= 0) {
            ::close(m_socket);
        }
        m_socket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0) {
            return false;
        }
    }
    if (::connect(m_socket, static_cast<const sockaddr*>(address), length) == 0) {
        return true;
    }
    if (errno != EINPROGRESS || !Await(POLLOUT, until)) {
        return false;
    }
    // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded (0) or
    // was, say, refused.
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool ClientSocket::Send(const std::string& bytes, std::chrono::milliseconds timeout) {
    // Each wait gets the full timeout anew, so a slow peer that keeps taking bytes can make the
    // whole send last longer.
    return NonBlockingSocket::SendAll(m_socket, {bytes}, [&] { return Await(POLLOUT, Clock::now() + timeout); });
}

ClientSocket::Received ClientSocket::Receive(char* data, std::size_t size, Clock::time_point until) {
    for (;;) {
        // Reads before it waits, so bytes already there are returned even when `until` has passed.
        const ssize_t received = NonBlockingSocket::Receive(m_socket, data, size);
        if (received > 0) {
            return {Received::Outcome::kBytes, static_cast<std::size_t>(received)};
        }
        if (received == 0) {
            return {Received::Outcome::kEnd, 0};
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return {Received::Outcome::kFailed, 0};
        }
        if (!Await(POLLIN, until)) {
            // Await answers false for a timeout and for a poll error alike; the clock tells them
            // apart.
            return {Clock::now() >= until ? Received::Outcome::kTimeout : Received::Outcome::kFailed, 0};
        }
    }
}

void ClientSocket::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stays set for good, so a stop that comes before any socket is open still makes ConnectTo
    // refuse.
    m_stopped = true;
    // A shut down socket wakes its waits, a connecting one among them, and
    // stays open, so that its number is not taken while its owner uses it.
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
    }
}

bool ClientSocket::Await(short events, Clock::time_point until) const {
    for (;;) {
        pollfd fd{m_socket, events, 0};
        const int ready = ::poll(&fd, 1, MillisecondsUntil(until));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Also true for an error or a hang-up, which the caller's next socket call then reports.
        return ready > 0;
    }
}

}  // namespace zorn::detail
