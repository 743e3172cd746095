/*
 * Puts time limits on the socket calls of one connection. BeginRequest sets the request's two
 * deadlines, Read checks them before each receive, and Write and Drain go by limits of their own.
 * Their waits all go through Await, which watches the stop descriptor too when it waits to read.
 * Read needs a BeginRequest before it, since the deadlines hold no time of this request until
 * then. The stop descriptor is polled but never read here, so one stop stays visible to later
 * calls.
 */
#include "platform/zorn/server/http/ConnectionStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/zorn/common/detail/NonBlockingSocket.h"

namespace zorn::detail {
namespace {

// What one receive of a drain takes at most.
constexpr std::size_t kDrainPiece = 16384;

}  // namespace

ConnectionStream::ConnectionStream(int socket, Limits limits, int stopFd, ConnectionSlot& slot)
    : m_socket(socket), m_limits(limits), m_stopFd(stopFd), m_slot(slot), m_opened(Clock::now()) {}

bool ConnectionStream::BeginRequest(std::chrono::milliseconds idle, bool bytesWaiting) {
    // The first request's head counts from the connection's start, so that a
    // client that connects and sends nothing holds its place no longer than
    // one that sends its head a byte at a time.
    const bool first = m_firstRequest;
    m_firstRequest = false;
    if (first) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_opened + m_limits.headTimeout - Clock::now());
        // With a head timeout of 10 s and 4 s gone since the connection opened, an idle limit of
        // 60 s shrinks to 6 s. Zero is the floor because poll takes a negative timeout as no
        // timeout at all.
        idle = std::max(std::min(idle, left), std::chrono::milliseconds(0));
    }
    if (!bytesWaiting) {
        // Between requests the connection idles: a newer one may take its
        // place meanwhile.
        std::optional<ConnectionSlot::Idling> idling;
        if (!first) {
            idling.emplace(m_slot);
        }
        // A client that closed its end while it waited starts no request.
        char next = 0;
        // Unbounded, as the deadlines still belong to the request before. The peek leaves the byte
        // in the socket for Read; its result tells a real byte from an end of stream, which poll
        // reports as readable too.
        if (Await(POLLIN, idle, false) != Wait::kReady || m_slot.GivenUp() ||
            ::recv(m_socket, &next, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
            return false;
        }
    }
    const auto now = Clock::now();
    m_deadline = now + m_limits.requestTimeout;
    m_headDeadline = (first ? m_opened : now) + m_limits.headTimeout;
    m_inHead = true;
    return true;
}

ConnectionStream::Clock::time_point ConnectionStream::Deadline() const {
    return m_inHead ? std::min(m_headDeadline, m_deadline) : m_deadline;
}

ConnectionStream::Wait ConnectionStream::Await(short events, std::chrono::milliseconds limit, bool bounded) {
    const bool reading = (events & POLLIN) != 0;
    while (true) {
        auto wait = limit;
        if (bounded) {
            // The cast drops the fraction of a millisecond, so less than 1 ms left already counts
            // as passed. With 2.7 ms left the poll gets 2 + 1 = 3 ms and so wakes after the
            // deadline, not just before it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline() - Clock::now());
            if (left.count() <= 0) {
                m_deadlinePassed = true;
                return Wait::kTimedOut;
            }
            wait = std::min(wait, left + std::chrono::milliseconds(1));
        }
        pollfd fds[2] = {{m_socket, events, 0}, {m_stopFd, POLLIN, 0}};
        std::optional<ConnectionSlot::ClientWait> awaitingClient;
        if (reading) {
            awaitingClient.emplace(m_slot);
        }
        // A wait to write passes the first entry only, so a stop does not cut off an answer that
        // is being sent.
        const int ready = ::poll(fds, reading ? 2 : 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            if (bounded && Clock::now() >= Deadline()) {
                m_deadlinePassed = true;
            }
            return Wait::kTimedOut;
        }
        // Looked at before the socket's own result: when bytes and a stop come together, the stop
        // wins.
        if (reading && (fds[1].revents & POLLIN) != 0) {
            return Wait::kStopped;
        }
        return Wait::kReady;
    }
}

ssize_t ConnectionStream::Read(char* buffer, std::size_t size) {
    while (true) {
        // Checked on every pass, even with bytes ready, or a client sending steadily would never
        // meet its deadline.
        if (Clock::now() >= Deadline()) {
            m_deadlinePassed = true;
            return -1;
        }
        const ssize_t received = Receive(buffer, size);
        // Only an empty socket leads to a wait; after it the loop checks the deadline and the slot
        // anew. When the wait fails, the -1 of the receive is returned.
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
            Await(POLLIN, m_limits.readTimeout, true) != Wait::kReady) {
            return received;
        }
    }
}

ssize_t ConnectionStream::Receive(char* buffer, std::size_t size) {
    if (m_slot.GivenUp()) {
        return 0;
    }
    return NonBlockingSocket::Receive(m_socket, buffer, size);
}

bool ConnectionStream::Write(std::initializer_list<std::string_view> pieces) {
    return NonBlockingSocket::SendAll(m_socket, pieces,
                                      [&] { return Await(POLLOUT, m_limits.writeTimeout, false) == Wait::kReady; });
}

void ConnectionStream::Drain() {
    ::shutdown(m_socket, SHUT_WR);
    const auto until = Clock::now() + kDrainTime;
    char buffer[kDrainPiece];
    for (std::size_t dropped = 0; dropped < kDrainBytes;) {
        // The last piece is cut to what the cap leaves: after 1,040,000 bytes dropped, at most
        // 8,576 more are taken.
        const ssize_t received = Receive(buffer, std::min(sizeof buffer, kDrainBytes - dropped));
        if (received > 0) {
            dropped += static_cast<std::size_t>(received);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left.count() <= 0 ||
            Await(POLLIN, left, false) != Wait::kReady) {
            return;
        }
    }
}

bool ConnectionStream::Stopping() const {
    pollfd stop{m_stopFd, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

}  // namespace zorn::detail
