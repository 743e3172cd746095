#pragma once

#include <boost/beast/http/basic_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/zorn/server/SharedBytes.h"
#include "platform/zorn/server/requests/HeldBytes.h"

namespace zorn::detail {

// Boost.Beast's HTTP/1.1 request parser with what the server adds as each
// part comes: the fields counted as each is parsed (trailers included), the
// one over `maxFields` refused (431); the body's framing as the server
// applies it: a Transfer-Encoding must end in chunked, applied once, and
// come without a Content-Length (else 400), and any coding before chunked is
// one the server does not apply (501); where a chunked body stands; the body
// gathered in room that grows with what came (HeldBytes), never beyond its
// announced length. The fields of the head are not kept here: their bytes
// stay with the reader.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    explicit RequestParser(std::size_t maxFields);

    // The status of a refusal the parser made itself; 0 when it made none.
    int Refusal() const { return m_refusal; }
    // Of a chunked body: the bytes of the current chunk's data still to
    // come; 0 where a chunk's size line comes next.
    std::uint64_t ChunkDataLeft() const { return m_chunkDataLeft; }
    // Of a chunked body: whether a chunk's data came, so that the line end
    // after it stands before the next size line.
    bool AfterChunkData() const { return m_afterChunkData; }
    // The body and the trailers, which leave the parser.
    SharedBytes TakeBody() { return m_body.Share(); }
    Fields TakeTrailers() { return std::move(m_trailers); }

private:
    using string_view = boost::beast::string_view;
    using error_code = boost::beast::error_code;

    void Refuse(int status, error_code& error);

    void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target, int version,
                         error_code& error) override;
    void on_response_impl(int status, string_view reason, int version, error_code& error) override;
    void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                       error_code& error) override;
    void on_header_impl(error_code& error) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& error) override;
    std::size_t on_body_impl(string_view body, error_code& error) override;
    void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& error) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code& error) override;
    void on_finish_impl(error_code& error) override;

    const std::size_t m_maxFields;
    std::size_t m_fields = 0;
    int m_version = 0;
    bool m_contentLength = false;
    bool m_transferEncoding = false;
    // The values of the Transfer-Encoding fields, joined as one list.
    std::string m_codings;
    std::uint64_t m_chunkDataLeft = 0;
    bool m_afterChunkData = false;
    HeldBytes m_body;
    Fields m_trailers;
    int m_refusal = 0;
};

}  // namespace zorn::detail
