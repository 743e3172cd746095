#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/detail/HttpRequest.h"

namespace zorn::detail {

// Reads one request of a connection from the bytes that come, through
// Boost.Beast's HTTP/1.1 parser, which takes every byte itself: CRLF line ends
// only, one length of the body (Content-Length and Transfer-Encoding together,
// or two different lengths, are refused). Every cap of the server is the
// parser's limit or a check on what it parsed: the head (request line
// included) within maxHeaderBytes (431; the parser's head limit, narrowed by
// what it took of the head in earlier calls, since it applies the limit to
// one call's bytes), at most maxHeaderLines fields (431), each field and the
// request line within maxLineBytes (400, 414), the body within maxBodyBytes
// (413), a chunk's size or trailer line within maxLineBytes (400; the parser
// bounds no such line, so what waits for it is held to the cap), and the
// trailers within the field cap. What waits for the parser is never more
// than the head cap, or a line, plus what one read brought: an endless head
// or line costs no more memory than that.
//
// The head comes first; the body is read only once the caller asks for it,
// so that a request refused on its head never has its body parsed.
class RequestReader {
public:
    struct Caps {
        std::size_t maxHeaderBytes;
        std::size_t maxHeaderLines;
        std::size_t maxLineBytes;
        std::size_t maxBodyBytes;
    };
    enum class Progress { kNeedMore, kHead, kComplete, kRefused };

    // `early` holds bytes of this request that came with the previous one.
    RequestReader(const Caps& caps, std::string early = std::string());
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // Parses what came (nothing more: what is still waiting first): kHead
    // once the head is whole, until ReadBody is called; kComplete once the
    // request is; kRefused with Refusal() telling the status.
    Progress Feed(const char* data, std::size_t size);
    // Goes on to the body; Feed (also without bytes) then parses it.
    void ReadBody();

    // The status of a refused request: 400, 413, 414 or 431.
    int Refusal() const { return m_refusal; }
    // Once the head is whole: the method, target and fields.
    HttpRequest Head() const;
    // Once the request is complete: the head with the body, which leaves
    // the reader.
    HttpRequest TakeRequest();
    // The values of the Authorization fields exactly as they were sent, only
    // without the blanks around them.
    std::vector<std::string> Authorizations() const;
    // Whether the client waits for "100 Continue" before it sends the body.
    bool ExpectsContinue() const;
    // Whether the connection may serve a further request after this one.
    bool KeepAlive() const;
    // The bytes after a complete request: the start of the next one.
    std::string TakeRest();

private:
    class Parser;

    Progress Parse();
    Progress Refuse(int status);
    // Why a head over the cap was refused: a request line (414) or a field
    // line (400) over the line cap, or else the head as a whole (431).
    int HeadOverCap() const;
    // The checks on a parsed head; 0 when it passes.
    int CheckHead() const;
    std::size_t FieldCount() const;

    const Caps m_caps;
    std::unique_ptr<Parser> m_parser;
    std::string m_waiting;
    // The bytes of the head that the parser has taken so far.
    std::size_t m_headTaken = 0;
    bool m_readingBody = false;
    int m_refusal = 0;
};

}  // namespace zorn::detail
