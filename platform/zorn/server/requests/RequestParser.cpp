#include "platform/zorn/server/requests/RequestParser.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include <algorithm>
#include <cstdint>

namespace zorn::detail {
namespace {

namespace http = boost::beast::http;

// The elements of a list field's value, without the blanks around them;
// empty elements, which a list may hold, are left out.
std::vector<boost::beast::string_view> ListElements(boost::beast::string_view list) {
    std::vector<boost::beast::string_view> elements;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        boost::beast::string_view element = list.substr(0, comma);
        list = comma == boost::beast::string_view::npos ? boost::beast::string_view() : list.substr(comma + 1);
        const std::size_t first = element.find_first_not_of(" \t");
        if (first != boost::beast::string_view::npos) {
            elements.push_back(element.substr(first, element.find_last_not_of(" \t") + 1 - first));
        }
    }
    return elements;
}

}  // namespace

RequestParser::RequestParser(std::size_t maxFields) : m_maxFields(maxFields) {}

void RequestParser::Refuse(int status, error_code& error) {
    m_refusal = status;
    error = http::error::bad_value;
}

void RequestParser::on_request_impl(http::verb, string_view, string_view, int version, error_code&) {
    m_version = version;
}

void RequestParser::on_response_impl(int, string_view, int, error_code&) {}

void RequestParser::on_field_impl(http::field name, string_view nameText, string_view value, error_code& error) {
    if (++m_fields > m_maxFields) {
        Refuse(431, error);
        return;
    }
    if (is_header_done()) {
        // A trailer: its lines were measured before they came here, as the
        // head's were.
        m_trailers.emplace_back(std::string(nameText), std::string(value));
        return;
    }
    if (name == http::field::content_length) {
        m_contentLength = true;
    } else if (name == http::field::transfer_encoding) {
        m_transferEncoding = true;
        m_codings += (m_codings.empty() ? "" : ",") + std::string(value);
    }
}

void RequestParser::on_header_impl(error_code& error) {
    if (!m_transferEncoding) {
        return;
    }
    // The body's end must be beyond doubt: a length beside the codings, a
    // list that does not end in chunked (or applies it twice), or codings
    // an HTTP/1.0 client cannot send, leave open where the request ends.
    const auto codings = ListElements(m_codings);
    if (m_contentLength || m_version < 11 || codings.empty() || !boost::beast::iequals(codings.back(), "chunked") ||
        !chunked()) {
        Refuse(400, error);
        return;
    }
    for (std::size_t index = 0; index + 1 < codings.size(); ++index) {
        if (boost::beast::iequals(codings[index], "chunked")) {
            Refuse(400, error);
            return;
        }
    }
    if (codings.size() > 1) {
        Refuse(501, error);  // a coding the server would have to undo
    }
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code&) {
    // The room grows with what came, up to the announced length, which the
    // server judged (within its cap and what the request's resource takes)
    // before it went on to the body: a length announced and never sent takes
    // no room of its own.
    if (contentLength) {
        m_body.Limit(static_cast<std::size_t>(*contentLength));
    }
}

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
    m_body.Append(body.data(), body.size());
    return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t size, string_view, error_code&) {
    m_chunkDataLeft = size;
    m_afterChunkData = m_afterChunkData || size > 0;
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t remain, string_view body, error_code&) {
    m_body.Append(body.data(), body.size());
    m_chunkDataLeft = remain - body.size();
    return body.size();
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace zorn::detail
