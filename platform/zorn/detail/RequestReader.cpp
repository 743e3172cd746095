#include "platform/zorn/detail/RequestReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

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
      m_held(early.begin(), early.end()) {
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
    Hold(data, size);
    return m_parser.is_header_done() ? ParseBody() : ParseHead();
}

void RequestReader::Hold(const char* data, std::size_t size) {
    const std::size_t needed = m_held.size() + size;
    if (needed > m_held.capacity()) {
        // Past its first bytes the buffer grows once, to what may be held
        // with the bytes that came now: one that doubles would take up to
        // twice that while it is copied.
        m_held.reserve(m_held.capacity() == 0 ? needed : std::max(needed, Bound() + size));
    }
    m_held.insert(m_held.end(), data, data + size);
}

std::size_t RequestReader::Bound() const {
    if (!m_parser.is_header_done()) {
        return m_caps.maxHeaderBytes;
    }
    // The line end of a chunk's data, its size line and the trailer section.
    return m_lines.End() + kLineEnd + m_caps.maxLineBytes + kLineEnd + m_caps.maxHeaderBytes;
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
                 std::equal(kHeadOnly, kHeadOnly + sizeof kHeadOnly - 1, m_held.begin());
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
    m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(m_lines.End()),
                 m_held.begin() + static_cast<std::ptrdiff_t>(m_taken));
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
    std::vector<char>().swap(m_held);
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

HttpRequest RequestReader::TakeRequest() {
    HttpRequest request = Head();
    for (auto& trailer : m_parser.TakeTrailers()) {
        request.fields.push_back(std::move(trailer));
    }
    request.body = m_parser.TakeBody();
    return request;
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

bool RequestReader::ExpectsContinue() const {
    bool first = true;
    bool expects = false;
    VisitFields([&](string_view name, string_view value) {
        if (first && boost::beast::iequals(name, "Expect")) {
            first = false;
            expects = boost::beast::iequals(value, "100-continue");
        }
    });
    return expects;
}

bool RequestReader::KeepAlive() const { return m_parser.keep_alive(); }

std::string RequestReader::TakeRest() {
    return std::string(m_held.begin() + static_cast<std::ptrdiff_t>(m_taken), m_held.end());
}

}  // namespace zorn::detail
