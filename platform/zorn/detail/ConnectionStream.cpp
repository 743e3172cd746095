#include "platform/zorn/detail/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zorn::detail {
namespace {

constexpr std::size_t kReadChunk = 4096;

thread_local ConnectionStream* t_current = nullptr;

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text);
        port = ntohs(in4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(socket_t socket, Limits limits, int stopFd)
    : m_socket(socket), m_limits(limits), m_stopFd(stopFd), m_buffer(kReadChunk) {
    t_current = this;
}

ConnectionStream::~ConnectionStream() { t_current = nullptr; }

ConnectionStream* ConnectionStream::Current() { return t_current; }

bool ConnectionStream::BeginRequest(std::chrono::milliseconds idle) {
    // The bytes that end the wait are taken at once, so that reading them needs no second wait.
    if (m_begin == m_end && (Await(POLLIN, idle, false) != Wait::kReady || Receive() == 0)) {
        return false;
    }
    m_deadline = Clock::now() + m_limits.requestTimeout;
    m_inHeaderBlock = true;
    m_headerBytes = 0;
    m_headerLines = 0;
    m_lineLength = 0;
    return true;
}

ConnectionStream::Wait ConnectionStream::Await(short events, std::chrono::milliseconds limit, bool bounded) const {
    const bool reading = (events & POLLIN) != 0;
    while (true) {
        auto wait = limit;
        if (bounded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) {
                m_deadlinePassed = true;
                return Wait::kTimedOut;
            }
            wait = std::min(wait, left + std::chrono::milliseconds(1));
        }
        pollfd fds[2] = {{m_socket, events, 0}, {m_stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, reading ? 2 : 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            if (bounded && Clock::now() >= m_deadline) {
                m_deadlinePassed = true;
            }
            return Wait::kTimedOut;
        }
        if (reading && (fds[1].revents & POLLIN) != 0) {
            return Wait::kStopped;
        }
        return Wait::kReady;
    }
}

ssize_t ConnectionStream::Fill() {
    return Await(POLLIN, m_limits.readTimeout, true) == Wait::kReady ? Receive() : -1;
}

ssize_t ConnectionStream::Receive() {
    while (true) {
        const ssize_t received = ::recv(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received > 0) {
            m_begin = 0;
            m_end = static_cast<std::size_t>(received);
        }
        return received;
    }
}

bool ConnectionStream::CountHeaderBlock(const char* data, std::size_t size) {
    for (std::size_t index = 0; index < size && m_inHeaderBlock; ++index) {
        ++m_headerBytes;
        const char byte = data[index];
        if (byte == '\n') {
            // The request line and each header line; an empty line ends the block.
            if (m_lineLength == 0) {
                m_inHeaderBlock = false;
            } else {
                ++m_headerLines;
            }
            m_lineLength = 0;
        } else if (byte != '\r') {
            ++m_lineLength;
        }
        if (m_headerBytes > m_limits.maxHeaderBytes || m_headerLines > m_limits.maxHeaderLines + 1) {
            m_headerBlockTooLarge = true;
            return false;
        }
    }
    return true;
}

bool ConnectionStream::is_readable() const {
    return m_begin < m_end || Await(POLLIN, m_limits.readTimeout, true) == Wait::kReady;
}

bool ConnectionStream::is_writable() const { return Await(POLLOUT, m_limits.writeTimeout, false) == Wait::kReady; }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (m_headerBlockTooLarge) {
        return -1;
    }
    if (m_begin == m_end) {
        const ssize_t filled = Fill();
        if (filled <= 0) {
            return filled < 0 ? -1 : 0;
        }
    }
    const std::size_t count = std::min(size, m_end - m_begin);
    const char* data = m_buffer.data() + m_begin;
    if (m_inHeaderBlock && !CountHeaderBlock(data, count)) {
        return -1;
    }
    std::copy(data, data + count, ptr);
    m_begin += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!is_writable()) {
        return -1;
    }
    while (true) {
        const ssize_t written = ::send(m_socket, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        return written;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

}  // namespace zorn::detail
