#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/zorn/server/http/ConnectionSlot.h"

namespace zorn::detail {

// One client connection's socket with the waits that keep a slow or hostile
// client from holding the server: a read waits at most the read timeout and
// never past the deadline of the request (counted from its first byte) nor,
// while the head is read, past the deadline of the head (for the first
// request counted from the connection's start), and no read is made once a
// deadline passed, however steadily the bytes come; a write waits at most
// the write timeout for the socket to take bytes; and a stop of the server
// ends every wait for a client. What the bytes mean is the parser's business.
class ConnectionStream {
public:
    struct Limits {
        std::chrono::milliseconds readTimeout;
        std::chrono::milliseconds writeTimeout;
        std::chrono::milliseconds requestTimeout;
        std::chrono::milliseconds headTimeout;
    };
    static constexpr std::chrono::milliseconds kDrainTime{1000};
    static constexpr std::size_t kDrainBytes = 1024 * 1024;

    // `stopFd` becomes readable when the server stops; once `slot` is given
    // up, reading ends as at the end of the stream. Waits for the client's
    // bytes are told to `slot`.
    ConnectionStream(int socket, Limits limits, int stopFd, ConnectionSlot& slot);
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // Waits at most `idle` for the first byte of the next request (the first
    // request no longer than its head's deadline), at once when bytes of it
    // came already, and starts its deadlines; false when none came, the
    // server stops, or the connection's place went to a newer one while it
    // idled.
    bool BeginRequest(std::chrono::milliseconds idle, bool bytesWaiting);
    // The head is whole: from now on only the request's deadline bounds reads.
    void HeadDone() { m_inHead = false; }
    // The next bytes of the request into `buffer`: how many, 0 at the end of
    // the stream (or once the slot is given up), -1 on a timeout, a stop or an
    // error.
    ssize_t Read(char* buffer, std::size_t size);
    // Writes all of `pieces` one after the other, as few sends as the socket
    // allows; false when the client did not take them in time or is gone.
    bool Write(std::initializer_list<std::string_view> pieces);
    // After a refusal: ends the sending side and drops what still comes,
    // until the client ends its side, for at most kDrainTime and kDrainBytes
    // (or until the slot is given up or the server stops), so that the
    // refusal is not lost to a reset of a connection closed on unread bytes.
    void Drain();
    // The request (or its head) did not come whole before its deadline.
    bool DeadlinePassed() const { return m_deadlinePassed; }
    // The server is stopping.
    bool Stopping() const;
    // How long the connection has been open.
    std::chrono::steady_clock::duration Age() const { return Clock::now() - m_opened; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { kReady, kTimedOut, kStopped };

    // Polls the socket for `events` at most `limit`, and never past the
    // request's deadline when `bounded`; a stop ends reads only.
    Wait Await(short events, std::chrono::milliseconds limit, bool bounded);
    // The deadline that bounds the next read: the head's while it is read.
    Clock::time_point Deadline() const;
    // Receives without waiting: 0 also once the slot is given up (what came
    // after is never read).
    ssize_t Receive(char* buffer, std::size_t size);

    const int m_socket;
    const Limits m_limits;
    const int m_stopFd;
    ConnectionSlot& m_slot;
    const Clock::time_point m_opened;
    bool m_firstRequest = true;
    bool m_inHead = false;
    Clock::time_point m_deadline;
    Clock::time_point m_headDeadline;
    bool m_deadlinePassed = false;
};

}  // namespace zorn::detail
