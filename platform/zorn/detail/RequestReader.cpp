#include "platform/zorn/detail/RequestReader.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zorn::detail {
namespace {

namespace http = boost::beast::http;

// "HTTP/1.1" and the two blanks around the target.
constexpr std::size_t kRequestLineFrame = 10;
// The ": " between a field's name and its value.
constexpr std::size_t kFieldSeparator = 2;
// The line end after a chunk's size or a trailer line.
constexpr std::size_t kLineEnd = 2;

std::string Trimmed(boost::beast::string_view value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == boost::beast::string_view::npos) {
        return std::string();
    }
    return std::string(value.substr(first, value.find_last_not_of(" \t") + 1 - first));
}

}  // namespace

class RequestReader::Parser : public http::request_parser<http::string_body> {};

RequestReader::RequestReader(const Caps& caps, std::string early)
    : m_caps(caps), m_parser(std::make_unique<Parser>()), m_waiting(std::move(early)) {
    // The length a head announces is judged once the head has passed the
    // server's bar, so that a client without the secret learns nothing else.
    m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    m_parser->eager(false);
}

RequestReader::~RequestReader() = default;

RequestReader::Progress RequestReader::Feed(const char* data, std::size_t size) {
    if (m_refusal == 0) {
        m_waiting.append(data, size);
    }
    return Parse();
}

void RequestReader::ReadBody() {
    m_readingBody = true;
    // The parser judges an announced length against its limit only as the
    // head ends: it is judged here, before a byte of the body is taken.
    if (const auto length = m_parser->content_length(); length && *length > m_caps.maxBodyBytes) {
        Refuse(413);
        return;
    }
    m_parser->body_limit(m_caps.maxBodyBytes);
    m_parser->eager(true);
}

RequestReader::Progress RequestReader::Parse() {
    while (m_refusal == 0) {
        if (m_parser->is_header_done() && !m_readingBody) {
            return Progress::kHead;
        }
        if (m_parser->is_done()) {
            return Progress::kComplete;
        }
        if (m_waiting.empty()) {
            return Progress::kNeedMore;
        }
        const bool headBefore = m_parser->is_header_done();
        if (!headBefore) {
            // The parser applies its head limit to the bytes of one call
            // only, and takes every whole line it can: what it took of the
            // head before no longer counts unless the limit says so.
            m_parser->header_limit(static_cast<std::uint32_t>(
                std::min<std::size_t>(m_caps.maxHeaderBytes - m_headTaken, std::numeric_limits<std::uint32_t>::max())));
        }
        boost::beast::error_code error;
        const std::size_t used = m_parser->put(boost::asio::buffer(m_waiting.data(), m_waiting.size()), error);
        m_waiting.erase(0, used);
        if (!headBefore) {
            m_headTaken += std::min(used, m_caps.maxHeaderBytes - m_headTaken);
        }
        if (error == http::error::need_more) {
            // Past the head the parser bounds no line: a chunk's size or a
            // trailer line waits here whole, and only within the line cap.
            if (headBefore && m_waiting.size() > m_caps.maxLineBytes + kLineEnd) {
                return Refuse(400);
            }
            return Progress::kNeedMore;
        }
        if (error == http::error::header_limit) {
            return Refuse(HeadOverCap());
        }
        if (error == http::error::body_limit) {
            return Refuse(413);
        }
        if (error) {
            return Refuse(400);
        }
        if (!headBefore && m_parser->is_header_done()) {
            if (const int refusal = CheckHead()) {
                return Refuse(refusal);
            }
        } else if (m_parser->chunked() && FieldCount() > m_caps.maxHeaderLines) {
            return Refuse(431);  // trailers beyond the field cap
        }
        if (used == 0 && !m_parser->is_done() && !(m_parser->is_header_done() && !m_readingBody)) {
            return Progress::kNeedMore;
        }
    }
    return Progress::kRefused;
}

RequestReader::Progress RequestReader::Refuse(int status) {
    m_refusal = status;
    m_waiting.clear();
    m_waiting.shrink_to_fit();
    return Progress::kRefused;
}

int RequestReader::HeadOverCap() const {
    // The parser refuses the head as a whole; the line that made it too
    // large, if any, tells the client what to shorten.
    std::size_t lineStart = 0;
    bool requestLine = m_headTaken == 0;
    while (lineStart < m_waiting.size()) {
        const std::size_t end = m_waiting.find('\n', lineStart);
        const std::size_t length = (end == std::string::npos ? m_waiting.size() : end) - lineStart;
        if (length > m_caps.maxLineBytes + 1) {
            return requestLine ? 414 : 400;
        }
        if (end == std::string::npos) {
            break;
        }
        lineStart = end + 1;
        requestLine = false;
    }
    return 431;
}

int RequestReader::CheckHead() const {
    const auto& message = m_parser->get();
    if (message.method_string().size() + message.target().size() + kRequestLineFrame > m_caps.maxLineBytes) {
        return 414;
    }
    if (FieldCount() > m_caps.maxHeaderLines) {
        return 431;
    }
    for (const auto& field : message) {
        if (field.name_string().size() + kFieldSeparator + field.value().size() > m_caps.maxLineBytes) {
            return 400;
        }
    }
    return 0;
}

std::size_t RequestReader::FieldCount() const {
    const auto& message = m_parser->get();
    return static_cast<std::size_t>(std::distance(message.begin(), message.end()));
}

HttpRequest RequestReader::Head() const {
    const auto& message = m_parser->get();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
        request.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    return request;
}

HttpRequest RequestReader::TakeRequest() {
    HttpRequest request = Head();
    request.body = std::move(m_parser->get().body());
    return request;
}

std::vector<std::string> RequestReader::Authorizations() const {
    std::vector<std::string> values;
    const auto [first, last] = m_parser->get().equal_range(http::field::authorization);
    for (auto field = first; field != last; ++field) {
        values.push_back(Trimmed(field->value()));
    }
    return values;
}

bool RequestReader::ExpectsContinue() const {
    return boost::beast::iequals(m_parser->get()[http::field::expect], "100-continue");
}

bool RequestReader::KeepAlive() const { return m_parser->get().keep_alive(); }

std::string RequestReader::TakeRest() { return std::move(m_waiting); }

}  // namespace zorn::detail
