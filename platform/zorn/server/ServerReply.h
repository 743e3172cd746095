#pragma once

#include <future>
#include <string>
#include <string_view>
#include <utility>

#include "platform/zorn/server/Header.h"
#include "platform/zorn/server/SharedBytes.h"

namespace zorn {

// The answer to one request. The first Send or SendError decides the answer;
// a later one is dropped (its future fails). A reply belongs to the thread
// that handles its request.
class ServerReply {
public:
    Header& GetHeader() { return m_header; }
    const Header& GetHeader() const { return m_header; }

    // Answers with the body as given, the header's status (200 when unset)
    // and its fields ("Content-Type" application/octet-stream unless set).
    // The future is ready when Send returns: the answer then belongs to the
    // library, which writes it to the connection after the request's handler
    // has returned. A wait on it inside a handler therefore never blocks, and
    // its completion does not mean that the peer has the answer. It fails when
    // the request was answered already.
    std::future<void> Send(std::string body);
    // The same with bytes that the answer shares rather than copies: bytes the
    // program keeps and never changes, such as a stored object's.
    std::future<void> Send(SharedBytes body);
    // Answers with the status and a JSON body {"status":...,"message":text}.
    void SendError(const std::string& text, int status);

    bool IsSent() const { return m_sent; }
    std::string_view GetBody() const { return m_body.View(); }
    // The body, handed on to the connection that writes it: the reply keeps
    // none. Empty when the reply has no body.
    SharedBytes TakeBody() { return std::move(m_body); }

private:
    Header m_header;
    // Empty while no body was sent.
    SharedBytes m_body;
    bool m_sent = false;
};

}  // namespace zorn
