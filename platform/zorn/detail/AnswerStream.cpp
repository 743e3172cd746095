/*
 * Reads an HTTP answer from a socket under limits of time and size. read takes what the socket
 * holds, waits through Await when there is nothing, and passes received bytes to Count, which
 * follows the header block, the body and its lines. The first limit that is passed is kept in
 * m_breach, and from then on read fails at once.
 */
#include "platform/zorn/detail/AnswerStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zorn::detail {

AnswerStream::AnswerStream(socket_t socket, const Limits& limits)
    : SocketStream(socket), m_limits(limits), m_deadline(Clock::now() + limits.deadline) {}

void AnswerStream::Breached(std::string what) const {
    if (!m_breach) {
        m_breach = std::move(what);
    }
}

// With deadlineEndsWithHead set, the deadline stops applying once the header block is in, so the
// body may take longer.
bool AnswerStream::Bounded() const { return m_inHeaderBlock || !m_limits.deadlineEndsWithHead; }

bool AnswerStream::DeadlinePassed() const {
    if (!Bounded() || Clock::now() < m_deadline) {
        return false;
    }
    Breached("no whole " + std::string(m_limits.deadlineEndsWithHead ? "header block" : "answer") + " within " +
             std::to_string(m_limits.deadline.count()) + " ms");
    return true;
}

bool AnswerStream::Await(short events, std::chrono::milliseconds limit) const {
    while (!DeadlinePassed()) {
        auto wait = limit;
        if (Bounded()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            // The cast drops fractions: 2.7 ms left becomes 2, and the added 1 makes poll wait 3
            // ms, just past the deadline. Without it, the wait could time out shortly before the
            // deadline and the breach would go unnamed.
            wait = std::min(wait, left + std::chrono::milliseconds(1));
        }
        pollfd fd{m_socket, events, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout returns false either way; the call is made so that a passed deadline is
        // recorded as the breach.
        if (ready == 0 && DeadlinePassed()) {
            return false;
        }
        return ready > 0;
    }
    return false;
}

bool AnswerStream::Count(const char* data, std::size_t size) {
    for (std::size_t index = 0; index < size; ++index) {
        const char byte = data[index];
        if (m_inHeaderBlock) {
            if (++m_headerBytes > m_limits.maxHeaderBytes) {
                Breached("header block over " + std::to_string(m_limits.maxHeaderBytes) + " bytes");
                return false;
            }
            // A line feed on an empty line ends the block: in \r\n\r\n the second \n finds
            // m_lineLength at 0, as \r is not counted.
            if (byte == '\n' && m_lineLength == 0) {
                m_inHeaderBlock = false;
            }
        } else if (++m_bodyBytes > m_limits.maxBodyBytes) {
            Breached("body over " + std::to_string(m_limits.maxBodyBytes) + " bytes");
            return false;
        }
        // The length is counted in header lines too, ahead of the m_inHeaderBlock test, because
        // the empty-line check above needs it; the line cap itself applies to the body only.
        if (byte == '\n') {
            m_lineLength = 0;
        } else if (byte != '\r' && ++m_lineLength > m_limits.maxLineBytes && !m_inHeaderBlock) {
            Breached("line over " + std::to_string(m_limits.maxLineBytes) + " bytes");
            return false;
        }
    }
    return true;
}

bool AnswerStream::is_readable() const { return Await(POLLIN, m_limits.readTimeout); }

bool AnswerStream::is_writable() const { return Await(POLLOUT, m_limits.writeTimeout); }

ssize_t AnswerStream::read(char* ptr, size_t size) {
    // The library reads some lines a byte at a time: the socket is polled only
    // when it has nothing.
    while (!m_breach && !DeadlinePassed()) {
        const ssize_t received = ::recv(m_socket, ptr, size, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!is_readable()) {
                return -1;
            }
            continue;
        }
        // A result of 0 means the peer has closed its side; it is returned as it is, without
        // counting.
        if (received > 0 && !Count(ptr, static_cast<std::size_t>(received))) {
            return -1;
        }
        return received;
    }
    return -1;
}

void AnswerStream::get_remote_ip_and_port(std::string& /*ip*/, int& /*port*/) const {}

void AnswerStream::get_local_ip_and_port(std::string& /*ip*/, int& /*port*/) const {}

}  // namespace zorn::detail
