#include "platform/zorn/server/requests/RequestReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>

namespace zorn::detail {
namespace {

namespace http = boost::beast::http;

using boost::beast::string_view;

// The line end after a chunk's size or a trailer line.
constexpr std::size_t kLineEnd = 2;

string_view Trimmed(string_view value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == string_view::npos) {
        return string_view();
    }
    return value.substr(first, value.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

RequestReader::RequestReader(const Caps& caps, const std::string& early)
    : m_caps(caps),
      m_parser(caps.maxHeaderLines),
      m_lines(caps.maxHeaderBytes, caps.maxLineBytes),
      m_held(early) {
    // The head's bytes are measured before the parser sees them.
    m_parser.header_limit(std::numeric_limits<std::uint32_t>::max());
    // The length a head announces is judged once the head has passed the
    // server's bar, so that a client without the secret learns nothing else.
    m_parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    m_parser.eager(false);
}

RequestReader::Progress RequestReader::Feed(const char* data, std::size_t size) {
    if (m_refusal != 0) {
        return Progress::kRefused;
    }
    m_held.Append(data, size);
    return m_parser.is_header_done() ? ParseBody() : ParseHead();
}

void RequestReader::ReadBody() {
    m_readingBody = true;
    // The parser judges an announced length against its limit only as the
    // head ends: it is judged here, before a byte of the body is taken.
    if (const auto length = m_parser.content_length(); length && *length > m_caps.maxBodyBytes) {
        Refuse(413);
        return;
    }
    m_parser.body_limit(m_caps.maxBodyBytes);
    m_parser.eager(true);
}

bool RequestReader::Put(std::size_t end, boost::beast::error_code& error) {
    std::size_t used = 0;
    try {
        used = m_parser.put(boost::asio::const_buffer(m_held.data() + m_taken, end - m_taken), error);
    } catch (const std::exception&) {
        Refuse(400);
        return false;
    }
    m_taken += used;
    if (!error || error == http::error::need_more) {
        return true;
    }
    Refuse(m_parser.Refusal() != 0 ? m_parser.Refusal() : error == http::error::body_limit ? 413 : 400);
    return false;
}

RequestReader::Progress RequestReader::ParseHead() {
    static constexpr char kHeadOnly[] = "HEAD ";
    m_headOnly = m_held.size() >= sizeof kHeadOnly - 1 &&
                 std::equal(kHeadOnly, kHeadOnly + sizeof kHeadOnly - 1, m_held.data());
    if (const int refusal = m_lines.Scan(m_held.data(), m_held.size())) {
        return Refuse(refusal);
    }
    const std::size_t ready = m_lines.Ready(m_held.size());
    boost::beast::error_code error;
    if (ready > m_taken && !Put(ready, error)) {
        return Progress::kRefused;
    }
    if (!m_parser.is_header_done()) {
        // Given the whole head, the parser has taken it or refused it: it
        // never waits for more of it.
        return m_lines.End() != 0 ? Refuse(400) : Progress::kNeedMore;
    }
    return ParseBody();
}

RequestReader::Progress RequestReader::ParseBody() {
    if (!m_readingBody) {
        return Progress::kHead;
    }
    while (!m_parser.is_done()) {
        std::size_t ready = m_held.size();
        if (m_parser.chunked()) {
            if (const int refusal = ChunkedBodyReady(ready)) {
                return Refuse(refusal);
            }
        }
        if (ready <= m_taken + m_leftByParser) {
            break;
        }
        boost::beast::error_code error;
        const std::size_t before = m_taken;
        if (!Put(ready, error)) {
            return Progress::kRefused;
        }
        if (m_taken == before) {
            // Given a whole size line, the parser waits only past the last
            // chunk's: for the trailer section, which is measured first.
            const bool lastChunk = m_bodyEnd && m_leftByParser == 0;
            m_leftByParser = ready - m_taken;
            if (lastChunk) {
                m_bodyEnd->TrailersFollow();
                continue;
            }
            break;
        }
        m_leftByParser = 0;
        m_bodyEnd.reset();
    }
    // What the parser took of the body leaves; the head stays.
    m_held.Erase(m_lines.End(), m_taken);
    m_taken = m_lines.End();
    return m_parser.is_done() ? Progress::kComplete : Progress::kNeedMore;
}

int RequestReader::ChunkedBodyReady(std::size_t& ready) {
    if (const std::uint64_t dataLeft = m_parser.ChunkDataLeft(); dataLeft > 0) {
        ready = m_taken + static_cast<std::size_t>(std::min<std::uint64_t>(m_held.size() - m_taken, dataLeft));
        return 0;
    }
    // The line end after a chunk's data is the parser's to check.
    const std::size_t start = m_taken + (m_parser.AfterChunkData() ? kLineEnd : 0);
    ready = m_taken;
    if (m_held.size() <= start) {
        return 0;
    }
    if (!m_bodyEnd) {
        m_bodyEnd.emplace(m_caps.maxHeaderBytes, m_caps.maxLineBytes, HeadLines::Section::kChunkedBodyEnd);
    }
    if (const int refusal = m_bodyEnd->Scan(m_held.data() + start, m_held.size() - start)) {
        return refusal;
    }
    if (const std::size_t lines = m_bodyEnd->Ready(m_held.size() - start); lines > 0) {
        ready = start + lines;
    }
    return 0;
}

RequestReader::Progress RequestReader::Refuse(int status) {
    m_refusal = status;
    m_held.Clear();
    m_taken = 0;
    return Progress::kRefused;
}

template <class Visit>
void RequestReader::VisitFields(const Visit& visit) const {
    // The parser took the head whole: each line ends in CRLF, and each
    // field line has its name before a colon.
    const string_view head(m_held.data(), m_lines.End());
    for (std::size_t start = head.find("\r\n") + 2; start < head.size();) {
        const std::size_t end = head.find("\r\n", start);
        if (end == start) {
            break;
        }
        const string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        visit(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
        start = end + 2;
    }
}

HttpRequest RequestReader::Head() const {
    const string_view head(m_held.data(), m_lines.End());
    const std::size_t methodEnd = head.find(' ');
    const std::size_t targetEnd = head.find(' ', methodEnd + 1);
    HttpRequest request;
    request.method = std::string(head.substr(0, methodEnd));
    request.target = std::string(head.substr(methodEnd + 1, targetEnd - methodEnd - 1));
    VisitFields([&](string_view name, string_view value) {
        request.fields.emplace_back(std::string(name), std::string(value));
    });
    return request;
}

std::string RequestReader::Method() const {
    const string_view head(m_held.data(), m_lines.End());
    return std::string(head.substr(0, head.find(' ')));
}

void RequestReader::TakeBody(HttpRequest& head) {
    for (auto& trailer : m_parser.TakeTrailers()) {
        head.fields.push_back(std::move(trailer));
    }
    head.body = m_parser.TakeBody();
}

std::vector<std::string> RequestReader::Authorizations() const {
    std::vector<std::string> values;
    VisitFields([&](string_view name, string_view value) {
        if (boost::beast::iequals(name, "Authorization")) {
            values.emplace_back(value);
        }
    });
    return values;
}

std::string RequestReader::Field(string_view name) const {
    std::optional<string_view> first;
    VisitFields([&](string_view field, string_view value) {
        if (!first && boost::beast::iequals(field, name)) {
            first = value;
        }
    });
    return first ? std::string(*first) : std::string();
}

std::optional<std::uint64_t> RequestReader::BodyLength() const {
    const auto length = m_parser.content_length();
    return length ? std::optional<std::uint64_t>(*length) : std::nullopt;
}

bool RequestReader::ExpectsContinue() const { return boost::beast::iequals(Field("Expect"), "100-continue"); }

bool RequestReader::KeepAlive() const { return m_parser.keep_alive(); }

std::string RequestReader::TakeRest() {
    return std::string(m_held.data() + m_taken, m_held.size() - m_taken);
}

}  // namespace zorn::detail
