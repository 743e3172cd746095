/*
 * Accepts connections on one thread and hands each socket to a callback. Bind must come before
 * Start, which runs a loop of waiting in AwaitConnection and taking one connection in AcceptNext;
 * a failed accept leads to a pause, a new listening socket or simply the next pass. Stop makes an
 * eventfd readable that every wait of the loop polls, and since nobody reads it, it stays so and
 * ends whichever wait comes next. After a stop the object cannot be started again for that reason.
 */
#include "platform/zorn/server/http/HttpAcceptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/exec/AcceptFailure.h"
#include "platform/exec/ThreadName.h"
#include "platform/zorn/common/detail/LibraryLogger.h"

namespace zorn::detail {
namespace {

using pnc::platform::AcceptFailure;

// A listening socket at the address and port; -1 with errno set when that
// fails.
int Listen(const std::string& address, int port) {
    // Large enough for either address family; both references below view the same zeroed bytes, so
    // the family set through one is read back as ss_family.
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (::inet_pton(AF_INET, address.c_str(), &in4.sin_addr) == 1) {
        in4.sin_family = AF_INET;
        in4.sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof in4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof in6;
    } else {
        // inet_pton sets no errno for text that is not an address, and callers build their message
        // from errno. Host names end here too, as nothing is looked up.
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so that a connection gone between poll and accept makes the accept fail at
    // once; a blocking accept would wait where a stop cannot reach it.
    const int listener = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        return -1;
    }
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(listener, SOMAXCONN) != 0) {
        // Kept across the close, which may overwrite errno before the caller reads it.
        const int error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

int PortOf(int listener) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return 0;
    }
    return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
}

}  // namespace

HttpAcceptor::HttpAcceptor(std::string name)
    : m_name(std::move(name)), m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_stopFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
}

// The thread must have ended before the eventfd is closed, since its waits poll that descriptor.
HttpAcceptor::~HttpAcceptor() {
    Stop();
    ::close(m_stopFd);
}

int HttpAcceptor::Bind(const std::string& address, int port) {
    m_listener = Listen(address, port);
    if (m_listener < 0) {
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
    }
    m_address = address;
    // The port really bound, not the one asked for: with 0 the system picks one, and Rebind must
    // come back on that same port.
    m_port = PortOf(m_listener);
    return m_port;
}

void HttpAcceptor::Start(OnAccept onAccept) {
    m_onAccept = std::move(onAccept);
    m_thread = std::thread([this] {
        pnc::platform::NameThisThread("pnc-http-accept");
        Run();
    });
}

// The thread is joined before the listener is closed, because until then it polls that socket and
// may replace it in Rebind. A second call finds no thread to join and no listener, and does
// nothing.
void HttpAcceptor::Stop() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

void HttpAcceptor::Run() {
    while (AwaitConnection() && AcceptNext()) {
    }
}

bool HttpAcceptor::AwaitConnection() {
    while (true) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A failed poll, or a socket in error, shows in the accept that follows.
        return ready < 0 || (fds[1].revents & POLLIN) == 0;
    }
}

bool HttpAcceptor::AcceptNext() {
    int socket = -1;
    // An injected error stands in for the accept: no connection is taken, and one that waits stays
    // in the queue for a later pass.
    if (const int injected = m_faults.NextError()) {
        errno = injected;
    } else {
        socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (socket < 0) {
        const int error = errno;
        switch (pnc::platform::ClassifyAcceptFailure(error)) {
            case AcceptFailure::kConnectionOnly:
                return true;
            case AcceptFailure::kOutOfResources:
                if (!m_starved) {
                    m_starved = true;
                    // One text, streamed as a whole: with no descriptor left, nothing here may need one.
                    LibraryLogger().LogError() << Where() + ": cannot accept connections: " + std::strerror(error) +
                                                      "; trying again in " + std::to_string(m_pause.count()) +
                                                      " ms and less often while it lasts";
                }
                // The connection not taken keeps the listener readable, so without this pause the
                // loop would spin. The pauses run 100, 200, 400, 800 and 1600 ms, then stay at
                // 1600 until an accept succeeds.
                if (!Pause(m_pause)) {
                    return false;
                }
                m_pause = std::min(m_pause * 2, kLongestPause);
                return true;
            case AcceptFailure::kListenerUnusable:
                LibraryLogger().LogError() << Where() + ": the listening socket cannot be used (" +
                                                  std::strerror(error) + "); listening anew";
                return Rebind();
        }
    }
    // An answer written in more than one send must not wait for the
    // client's delayed acknowledgement of the first.
    const int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    m_pause = kFirstPause;
    if (m_starved) {
        m_starved = false;
        LibraryLogger().LogInfo() << Where() << ": accepting connections again";
    }
    try {
        // From here the callback owns the socket; if it throws, ownership stays here and the
        // handler below closes it.
        m_onAccept(socket);
    } catch (const std::exception& error) {
        // The loop goes on: one connection that cannot be served is no reason
        // to take no more.
        LibraryLogger().LogError() << Where() << ": a connection could not be served: " << error.what();
        ::close(socket);
    }
    return true;
}

bool HttpAcceptor::Rebind() {
    ::close(m_listener);
    // Cleared at once, so that a stop during the retries does not make Stop close a descriptor
    // number that may belong to something else by then.
    m_listener = -1;
    // The old socket is closed first because it would still hold the port. The pause is a local
    // one and leaves m_pause, which serves failed accepts, as it was.
    for (auto pause = kFirstPause;; pause = std::min(pause * 2, kLongestPause)) {
        m_listener = Listen(m_address, m_port);
        if (m_listener >= 0) {
            LibraryLogger().LogInfo() << Where() << ": listening again";
            return true;
        }
        // Said once: the tries go on quietly until one works or the server stops.
        if (pause == kFirstPause) {
            const int error = errno;
            LibraryLogger().LogError() << Where() << ": cannot listen: " << std::strerror(error)
                                       << "; trying again, at most every " << kLongestPause.count() << " ms";
        }
        if (!Pause(pause)) {
            return false;
        }
    }
}

bool HttpAcceptor::Pause(std::chrono::milliseconds time) {
    pollfd stop{m_stopFd, POLLIN, 0};
    while (::poll(&stop, 1, static_cast<int>(time.count())) < 0 && errno == EINTR) {
    }
    // After a full pause revents is 0, which gives true; a stop, even one made before the pause
    // began, ends the poll early and gives false.
    return (stop.revents & POLLIN) == 0;
}

std::string HttpAcceptor::Where() const {
    // Only an IPv6 address contains a colon; the brackets keep it apart from the port, as in
    // [::1]:8080.
    const bool ipv6 = m_address.find(':') != std::string::npos;
    return "Zorn server " + m_name + " on " + (ipv6 ? "[" + m_address + "]" : m_address) + ":" +
           std::to_string(m_port);
}

}  // namespace zorn::detail
