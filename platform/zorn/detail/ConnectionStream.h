#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/zorn/detail/ConnectionSlot.h"
#include "platform/zorn/detail/SocketStream.h"

namespace zorn::detail {

// One client connection as the HTTP library reads and writes it, with the
// limits that keep a slow or hostile client from holding the server: a read
// waits at most the read timeout and never past the deadline of the request
// (counted from its first byte) nor, while the head is read, past the
// deadline of the head (for the first request counted from the connection's
// start); the header block of a request is capped in bytes and lines, each
// line the library reads (those of the head, the chunk sizes and trailers of
// a chunked body) in bytes; and a stop of the server ends every wait for a
// client.
class ConnectionStream : public SocketStream {
public:
    struct Limits {
        std::chrono::milliseconds readTimeout;
        std::chrono::milliseconds writeTimeout;
        std::chrono::milliseconds requestTimeout;
        std::chrono::milliseconds headTimeout;
        std::size_t maxHeaderBytes;
        std::size_t maxHeaderLines;
        std::size_t maxLineBytes;
    };

    // `stopFd` becomes readable when the server stops; once `slot` is given
    // up, reading ends as at the end of the stream. The stream is the current
    // one of this thread while it lives; a thread serves one connection at a
    // time.
    ConnectionStream(socket_t socket, Limits limits, int stopFd, const ConnectionSlot& slot);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // The stream whose request this thread serves; null on other threads.
    static ConnectionStream* Current();

    // Waits at most `idle` for the first byte of the next request (the first
    // request no longer than its head's deadline) and starts it (deadlines,
    // header count); false when none came or the server stops.
    bool BeginRequest(std::chrono::milliseconds idle);
    // The header block went over its cap: the read failed and the connection
    // must end.
    bool HeaderBlockTooLarge() const { return m_headerBlockTooLarge; }
    // A line of the request went over its cap: the read failed and the
    // connection must end.
    bool LineTooLong() const { return m_lineTooLong; }
    // The values of the request's Authorization fields exactly as they were
    // sent, only without the blanks around them: the library's own copies are
    // cut at a NUL and percent-decoded, which would let a value pass that
    // is not the one sent.
    const std::vector<std::string>& Authorizations() const { return m_authorizations; }
    // The request (or its head) did not come whole before its deadline.
    bool DeadlinePassed() const { return m_deadlinePassed; }
    // What the client sent after this request must not be read: the
    // connection ends once the answer is written.
    void EndAfterAnswer() { m_endAfterAnswer = true; }
    bool MustEnd() const { return m_endAfterAnswer || m_headerBlockTooLarge || m_lineTooLong || m_deadlinePassed; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { kReady, kTimedOut, kStopped };

    // Polls the socket for `events` at most `limit`, and never past the
    // request's deadline when `bounded`; a stop ends reads only.
    Wait Await(short events, std::chrono::milliseconds limit, bool bounded) const;
    // The deadline that bounds the next read: the head's while it is read.
    Clock::time_point Deadline() const;
    // More bytes into the buffer: how many, 0 at the end, -1 on a timeout, a
    // stop or an error.
    ssize_t Fill();
    // Fill without waiting: -1 also when no bytes are there yet, 0 once the
    // slot is given up (what came after is never read).
    ssize_t Receive();
    // Counts the header block in what is handed to the library; false once it
    // is over its cap.
    bool CountHeaderBlock(const char* data, std::size_t size);
    // Counts the line the library reads after the head, given what it asked
    // for; false once the line is over its cap.
    bool CountBodyLine(const char* data, std::size_t asked);

    const Limits m_limits;
    const int m_stopFd;
    const ConnectionSlot& m_slot;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    const Clock::time_point m_opened;
    bool m_firstRequest = true;
    Clock::time_point m_deadline;
    Clock::time_point m_headDeadline;
    bool m_inHeaderBlock = false;
    std::size_t m_headerBytes = 0;
    std::size_t m_headerLines = 0;
    std::size_t m_lineLength = 0;
    std::string m_line;
    std::vector<std::string> m_authorizations;
    bool m_headerBlockTooLarge = false;
    bool m_lineTooLong = false;
    mutable bool m_deadlinePassed = false;
    bool m_endAfterAnswer = false;
};

}  // namespace zorn::detail
