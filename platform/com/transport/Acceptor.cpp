/*
 * Runs one thread that waits on a listening socket and an eventfd and passes accepted sockets to
 * the callback. Run polls, AcceptNext takes one connection per round, and Pause holds accepting
 * back while resources are short. The destructor signals the eventfd, which ends the poll in Run
 * as well as a pause, and joins the thread before it gives up the listener and the socket file.
 */
#include "platform/com/transport/Acceptor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/com/Com_log.h"
#include "platform/exec/AcceptFailure.h"
#include "platform/exec/ThreadName.h"

namespace rin::com::someip {

Acceptor::Acceptor(const Endpoint& endpoint, mode_t mode, On_accept onAccept, std::chrono::milliseconds backoff)
    : m_endpoint(endpoint),
      m_listener(Socket::Listen(endpoint, mode)),
      m_onAccept(std::move(onAccept)),
      m_backoff(backoff),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_wakeFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
    // Started in the body, once the other members have their values and the eventfd is known to be
    // valid, because Run uses them at once.
    m_thread = std::thread([this] {
        pnc::platform::NameThisThread("pnc-someip-acc");
        Run();
    });
}

Acceptor::~Acceptor() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    // The join comes before the descriptors are closed, as Run and Pause poll them until the
    // thread ends.
    m_thread.join();
    ::close(m_wakeFd);
    m_listener = Socket();
    if (m_endpoint.GetKind() == Endpoint::Kind::unix_socket) {
        ::unlink(m_endpoint.Path().c_str());
    }
}

void Acceptor::Run() {
    while (true) {
        pollfd fds[2] = {{m_listener.Fd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The eventfd is not read anywhere, so after the destructor's write it stays readable and
        // a later poll, here or in Pause, still sees the request to end.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0 && !AcceptNext() && !Pause(m_backoff)) {
            return;
        }
    }
}

bool Acceptor::AcceptNext() {
    Socket socket = Socket::Accept(m_listener);
    if (!socket.IsValid()) {
        // Saved first, since the calls below may overwrite errno.
        const int error = errno;
        if (pnc::platform::ClassifyAcceptFailure(error) != pnc::platform::AcceptFailure::kOutOfResources) {
            return true;  // the peer left before it was taken, or a signal came
        }
        if (!m_starved) {
            m_starved = true;
            // One text, streamed as a whole: with no descriptor left, nothing here may need one, and in the
            // sanitizer builds the first check of a stream call on numbers opens a pipe.
            ComLog().LogError() << "Acceptor " + m_endpoint.Text() + ": cannot accept connections: " +
                                       std::strerror(error) + "; trying again every " +
                                       std::to_string(m_backoff.count()) + " ms";
        }
        return false;
    }
    if (m_starved) {
        m_starved = false;
        ComLog().LogInfo() << "Acceptor " << m_endpoint.Text() << ": accepting connections again";
    }
    try {
        m_onAccept(std::move(socket));
    } catch (const std::exception& error) {
        if (const auto heldBack = m_refusals.Admit()) {
            ComLog().LogError() << "Acceptor " << m_endpoint.Text() << ": refused a connection: " << error.what()
                                << (*heldBack > 0 ? " (" + std::to_string(*heldBack) + " refused before it)"
                                                  : std::string());
        }
    }
    return true;
}

bool Acceptor::Pause(std::chrono::milliseconds time) {
    pollfd wake{m_wakeFd, POLLIN, 0};
    while (::poll(&wake, 1, static_cast<int>(time.count())) < 0 && errno == EINTR) {
    }
    // When the time runs out, revents is 0 and the result is true, so Run goes on to poll the
    // listener again.
    return (wake.revents & POLLIN) == 0;
}

}  // namespace rin::com::someip
