#include "platform/com/transport/Acceptor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace rin::com::someip {

Acceptor::Acceptor(const Endpoint& endpoint, mode_t mode, On_accept onAccept)
    : m_endpoint(endpoint), m_listener(Socket::Listen(endpoint, mode)), m_onAccept(std::move(onAccept)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_wakeFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
    m_thread = std::thread([this] { Run(); });
}

Acceptor::~Acceptor() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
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
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            Socket socket = Socket::Accept(m_listener);
            if (socket.IsValid()) {
                m_onAccept(std::move(socket));
            }
        }
    }
}

}  // namespace rin::com::someip
