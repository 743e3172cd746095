#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/zorn/detail/SocketStream.h"

namespace zorn::detail {

// The client end of one connection as the HTTP library writes a request to
// it and reads the answer, with the limits that keep a server that never
// stops talking from filling the client's memory or holding it without end:
// each read waits at most the read timeout and never past the deadline, and
// the header block, the body as it comes over the wire and each line of the
// body (a chunk-size line, a line of an event stream) are capped in bytes.
// A read past a limit fails and the stream keeps saying which limit it was.
class AnswerStream : public SocketStream {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds readTimeout;
        std::chrono::milliseconds writeTimeout;
        std::size_t maxHeaderBytes;
        std::size_t maxBodyBytes;
        std::size_t maxLineBytes;
        // The answer must come within this time from the request: all of it,
        // or with `deadlineEndsWithHead` its header block.
        std::chrono::milliseconds deadline;
        bool deadlineEndsWithHead;
    };

    AnswerStream(socket_t socket, const Limits& limits);

    // The limit that the answer passed; nothing while it passed none.
    const std::optional<std::string>& Breach() const { return m_breach; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    // The client side never asks for the addresses: they stay empty.
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;

private:
    // Whether the deadline still holds for what is read next.
    bool Bounded() const;
    // True (and the breach named) once a deadline that holds has passed.
    bool DeadlinePassed() const;
    // Polls the socket for `events` at most `limit` and, while the deadline
    // holds, never past it; false on a timeout or an error.
    bool Await(short events, std::chrono::milliseconds limit) const;
    // Counts what is handed to the library; false once it passed a limit.
    bool Count(const char* data, std::size_t size);
    void Breached(std::string what) const;

    const Limits m_limits;
    const Clock::time_point m_deadline;
    bool m_inHeaderBlock = true;
    std::size_t m_headerBytes = 0;
    std::size_t m_bodyBytes = 0;
    std::size_t m_lineLength = 0;
    mutable std::optional<std::string> m_breach;
};

}  // namespace zorn::detail
