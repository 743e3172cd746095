#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/server/requests/HeadLines.h"
#include "platform/zorn/server/requests/HeldBytes.h"
#include "platform/zorn/server/requests/HttpRequest.h"
#include "platform/zorn/server/requests/RequestParser.h"

namespace zorn::detail {

// Reads one request of a connection from the bytes that come, through
// Boost.Beast's HTTP/1.1 parser, which takes every byte itself: CRLF line
// ends only, one length of the body (Content-Length and Transfer-Encoding
// together, or two different lengths, are refused). Every cap of the server
// holds as the bytes come, at every value it may be set to: the head's lines
// are measured before the parser sees them (HeadLines: the head within
// maxHeaderBytes, 431; the request line, 414, and each field line, 400,
// within maxLineBytes; no folded line, 400), the parser counts the fields as
// it parses them, at most maxHeaderLines with the trailers (431), and takes
// the body within maxBodyBytes (413); the lines that end a chunked body are
// measured the same way before the parser sees them (HeadLines: a chunk's
// size line and each trailer line within maxLineBytes, 400; the trailer
// section within maxHeaderBytes, 431), so that how its bytes arrive never
// changes the answer. What the reader holds is never more than the head
// cap, or the head, a chunk's size line and the trailer section, and what
// one read brought: an endless head or line costs no more.
//
// The head comes first; the body is read only once the caller asks for it,
// so that a request refused on its head never has its body parsed. The head
// is kept as it came, and its method, target and fields are read from it.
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
    RequestReader(const Caps& caps, const std::string& early = std::string());
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // Parses what came (nothing more: what is still waiting first): kHead
    // once the head is whole, until ReadBody is called; kComplete once the
    // request is; kRefused with Refusal() telling the status.
    Progress Feed(const char* data, std::size_t size);
    // Goes on to the body; Feed (also without bytes) then parses it.
    void ReadBody();

    // The status of a refused request: 400, 413, 414, 431 or 501.
    int Refusal() const { return m_refusal; }
    // Once the head is whole: the method, target and fields.
    HttpRequest Head() const;
    // Whether the request asks for a head alone (HEAD), as far as its
    // request line came: its answer, a refusal too, has no body.
    bool HeadOnly() const { return m_headOnly; }
    // Once the head is whole: its method.
    std::string Method() const;
    // Once the head is whole: the value of its first field of that name
    // (letter case aside), without the blanks around it; "" when none.
    std::string Field(boost::beast::string_view name) const;
    // Once the head is whole: the body's length, if the head announced one.
    std::optional<std::uint64_t> BodyLength() const;
    // Once the request is complete: adds the trailers and the body, which
    // leave the reader, to the request's head.
    void TakeBody(HttpRequest& head);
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
    template <class Visit>
    void VisitFields(const Visit& visit) const;
    Progress ParseHead();
    Progress ParseBody();
    // How far the parser may be given the held bytes of a chunked body: a
    // chunk's data as far as it goes, its size line once measured whole, the
    // trailer section once it came whole; the status of a refusal, or 0.
    int ChunkedBodyReady(std::size_t& ready);
    // Gives the parser the held bytes up to `end`; false once refused.
    bool Put(std::size_t end, boost::beast::error_code& error);
    Progress Refuse(int status);

    const Caps m_caps;
    RequestParser m_parser;
    HeadLines m_lines;
    // The head as it came, then what waits for the parser.
    HeldBytes m_held;
    // The bytes of m_held the parser took.
    std::size_t m_taken = 0;
    // The lines at the end of a chunked body that wait for the parser, from
    // the size line on; empty while a chunk's data comes.
    std::optional<HeadLines> m_bodyEnd;
    // Bytes beyond m_taken that the parser was given and left, waiting for
    // more: it is given them again only with more.
    std::size_t m_leftByParser = 0;
    bool m_headOnly = false;
    bool m_readingBody = false;
    int m_refusal = 0;
};

}  // namespace zorn::detail
