/*
 * Gives the HTTP library a buffered view of one client socket in which waits are bounded and lines
 * are counted. BeginRequest has to run before the reads of each request, since it sets the
 * deadlines and clears the counters. From then on read serves bytes out of m_buffer and, when that
 * is empty, refills it through Fill, which waits in Await and takes the bytes in Receive. The caps
 * are checked as bytes are handed to the library, not as they arrive. A passed cap or deadline
 * sets a flag that BeginRequest does not clear, so MustEnd stays true for the connection.
 */
#include "platform/zorn/detail/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

namespace zorn::detail {
namespace {

constexpr std::size_t kReadChunk = 4096;

thread_local ConnectionStream* t_current = nullptr;

// The value of a header line (without its line end) when it is an
// Authorization field, without the blanks around it.
std::optional<std::string> AuthorizationValue(const std::string& line) {
    static constexpr char kName[] = "authorization:";
    // The literal's closing NUL is left out: sizeof gives 15, the name with its colon is 14
    // characters.
    const std::size_t nameLength = sizeof kName - 1;
    if (line.size() < nameLength) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < nameLength; ++i) {
        // The cast matters because std::tolower is undefined for a negative char. Only the line's
        // byte is lowered, so kName must stay in lower case.
        if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) {
            return std::nullopt;
        }
    }
    const std::size_t first = line.find_first_not_of(" \t", nameLength);
    // A field with nothing but blanks gives an empty value, not nullopt, so that it still counts
    // as an Authorization field that was sent.
    if (first == std::string::npos) {
        return std::string();
    }
    // For "Authorization: abc " the value starts at 15 and its last character is at 17, so the
    // length is 17 + 1 - 15 = 3.
    return line.substr(first, line.find_last_not_of(" \t") + 1 - first);
}

// For a family other than IPv4 and IPv6 the ip becomes empty and the port keeps the caller's
// value.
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

ConnectionStream::ConnectionStream(socket_t socket, Limits limits, int stopFd, const ConnectionSlot& slot)
    : SocketStream(socket),
      m_limits(limits),
      m_stopFd(stopFd),
      m_slot(slot),
      m_buffer(kReadChunk),
      m_opened(Clock::now()) {
    t_current = this;
}

ConnectionStream::~ConnectionStream() { t_current = nullptr; }

ConnectionStream* ConnectionStream::Current() { return t_current; }

bool ConnectionStream::BeginRequest(std::chrono::milliseconds idle) {
    // The first request's head counts from the connection's start, so that a
    // client that connects and sends nothing holds its place no longer than
    // one that sends its head a byte at a time.
    const bool first = m_firstRequest;
    m_firstRequest = false;
    if (first) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_opened + m_limits.headTimeout -
                                                                                Clock::now());
        // With a head timeout of 10 s and 4 s gone since the connection opened, an idle limit of
        // 30 s shrinks to 6 s. The floor of 0 is needed because poll takes a negative timeout as
        // no limit at all.
        idle = std::max(std::min(idle, left), std::chrono::milliseconds(0));
    }
    // The bytes that end the wait are taken at once, so that reading them needs no second wait.
    if (m_begin == m_end && (Await(POLLIN, idle, false) != Wait::kReady || Receive() == 0)) {
        return false;
    }
    const auto now = Clock::now();
    m_deadline = now + m_limits.requestTimeout;
    m_headDeadline = (first ? m_opened : now) + m_limits.headTimeout;
    m_inHeaderBlock = true;
    m_headerBytes = 0;
    m_headerLines = 0;
    m_lineLength = 0;
    m_line.clear();
    m_authorizations.clear();
    return true;
}

ConnectionStream::Clock::time_point ConnectionStream::Deadline() const {
    // The smaller of the two counts, so a request timeout shorter than the head timeout bounds the
    // head as well.
    return m_inHeaderBlock ? std::min(m_headDeadline, m_deadline) : m_deadline;
}

ConnectionStream::Wait ConnectionStream::Await(short events, std::chrono::milliseconds limit, bool bounded) const {
    const bool reading = (events & POLLIN) != 0;
    while (true) {
        auto wait = limit;
        if (bounded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline() - Clock::now());
            if (left.count() <= 0) {
                m_deadlinePassed = true;
                return Wait::kTimedOut;
            }
            // The cast cut off a part of a millisecond. With 5.7 ms left, poll waits 6 ms rather
            // than 5 and wakes after the deadline, so that the check below sees it as passed.
            wait = std::min(wait, left + std::chrono::milliseconds(1));
        }
        pollfd fds[2] = {{m_socket, events, 0}, {m_stopFd, POLLIN, 0}};
        // A write polls the first entry alone, which is why a stop does not cut off an answer
        // being written.
        const int ready = ::poll(fds, reading ? 2 : 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            // Tells a passed deadline from a mere read timeout: the latter ends this wait without
            // setting the flag.
            if (bounded && Clock::now() >= Deadline()) {
                m_deadlinePassed = true;
            }
            return Wait::kTimedOut;
        }
        // Looked at before the socket's own result, so a stop wins even when client bytes are
        // there too.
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
    if (m_slot.GivenUp()) {
        return 0;
    }
    while (true) {
        // MSG_DONTWAIT keeps recv from blocking should the socket have nothing to give after all;
        // a blocking call would escape the limits that Await keeps.
        const ssize_t received = ::recv(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received > 0) {
            // The new bytes overwrite the buffer from its start, so this may be called only once
            // all held bytes were handed out; both paths here check m_begin == m_end first.
            m_begin = 0;
            m_end = static_cast<std::size_t>(received);
        }
        return received;
    }
}

// A line may be spread over several calls, so its text and length live in members. Counting stops
// at the empty line: body bytes behind it in the same piece are not charged to the head.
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
            if (!m_line.empty() && m_line.back() == '\r') {
                m_line.pop_back();
            }
            // The request line has raised the count to 1, so the first header line is seen with 2.
            // The condition keeps a request line that looks like the field from being taken for
            // one.
            if (auto value = AuthorizationValue(m_line); value && m_headerLines > 1) {
                m_authorizations.push_back(std::move(*value));
            }
            m_lineLength = 0;
            m_line.clear();
        } else {
            m_line.push_back(byte);
            // Carriage returns are not counted, so a line of just CR LF has length 0 and ends the
            // block.
            m_lineLength += byte != '\r' ? 1 : 0;
        }
        if (m_lineLength > m_limits.maxLineBytes) {
            m_lineTooLong = true;
            return false;
        }
        // The one more is the request line: with a cap of 100 header lines, a count of 101 passes
        // and 102 fails.
        if (m_headerBytes > m_limits.maxHeaderBytes || m_headerLines > m_limits.maxHeaderLines + 1) {
            m_headerBlockTooLarge = true;
            return false;
        }
    }
    return true;
}

bool ConnectionStream::CountBodyLine(const char* data, std::size_t asked) {
    // The library reads a line (a chunk's size, a trailer) a byte at a time
    // up to its newline, and content in blocks: a run of bytes asked for one
    // at a time is a line.
    if (asked != 1) {
        m_lineLength = 0;
        return true;
    }
    // Here a carriage return counts, unlike in the head: "1a" with CR LF counts up to 3, then the
    // newline sets it back to 0.
    m_lineLength = *data == '\n' ? 0 : m_lineLength + 1;
    if (m_lineLength > m_limits.maxLineBytes) {
        m_lineTooLong = true;
        return false;
    }
    return true;
}

bool ConnectionStream::is_readable() const {
    // Held bytes have left the socket, so poll would not report them; they must be looked at
    // first.
    return m_begin < m_end || Await(POLLIN, m_limits.readTimeout, true) == Wait::kReady;
}

// Not bounded by the request's deadline, so an answer can still be written after that has passed.
bool ConnectionStream::is_writable() const { return Await(POLLOUT, m_limits.writeTimeout, false) == Wait::kReady; }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (m_headerBlockTooLarge || m_lineTooLong) {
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
    // The body check gets the size asked for, not the count at hand: a block read that finds a
    // single byte left in the buffer must not be taken for part of a line.
    if (m_inHeaderBlock ? !CountHeaderBlock(data, count) : !CountBodyLine(data, size)) {
        return -1;
    }
    std::copy(data, data + count, ptr);
    m_begin += count;
    return static_cast<ssize_t>(count);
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
