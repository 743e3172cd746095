#pragma once

#include <chrono>
#include <string>

#include "platform/zorn/server/http/ConnectionStream.h"
#include "platform/zorn/server/http/HttpAnswer.h"

namespace zorn::detail {

// Writes answers to one connection through Boost.Beast's serializer: a body
// with its length, or an event stream in chunks until it finishes, the
// client leaves or the server stops. Every answer says whether the
// connection stays open ("Keep-Alive: timeout=<s>, max=<requests left>") or
// ends ("Connection: close"). A body is never copied: its head and the
// answer's own bytes go out together, however many sends the socket needs.
class AnswerWriter {
public:
    AnswerWriter(ConnectionStream& stream, std::chrono::milliseconds keepAlive);

    // False when the client did not take the answer. Without the body for a
    // HEAD request (its length, or an event stream's chunked coding, stays);
    // without body and length for a status that never has content (204).
    bool Write(const HttpAnswer& answer, bool headOnly, bool close, std::size_t requestsLeft);
    // An answer of the server's own before or instead of the handler's: the
    // status's JSON error body (with `detail`), the connection then ends.
    bool WriteRefusal(int status, const std::string& detail = std::string());
    // The bytes of such a refusal, for a connection that is refused at once.
    static std::string RefusalText(int status, const std::string& detail = std::string());
    // "100 Continue", for a client that waits for it before its body.
    bool WriteContinue();

private:
    bool WriteStream(const HttpAnswer& answer, bool headOnly);

    ConnectionStream& m_stream;
    const std::chrono::milliseconds m_keepAlive;
};

}  // namespace zorn::detail
