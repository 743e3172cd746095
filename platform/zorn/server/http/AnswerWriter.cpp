/*
 * Turns answers into HTTP bytes and sends them on the connection's stream. Write handles answers
 * with a body and passes those that carry a stream callback to WriteStream, which asks the
 * callback for text until it reports the end. Both fill the head through SetHead and serialise it
 * apart from the content. Refusals and the 100 Continue need no HttpAnswer and are sent whole.
 */
#include "platform/zorn/server/http/AnswerWriter.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>

#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/server/http/ErrorBody.h"

namespace zorn::detail {
namespace {

namespace http = boost::beast::http;

constexpr char kEventStreamType[] = "text/event-stream";

// An answer of such a status never has content, and so says nothing of its
// length either.
bool WithoutContent(int status) { return status < 200 || status == 204 || status == 304; }

// The bytes of a message (or only its head) as the serializer gives them.
template <class Body>
std::string Serialized(const http::response<Body>& message, bool headOnly) {
    http::serializer<false, Body> serializer(message);
    // Splitting makes the serializer give the head on its own, so that the loop can stop at
    // is_header_done before any body bytes are added.
    serializer.split(headOnly);
    std::string bytes;
    boost::beast::error_code error;
    while (!error && !(headOnly ? serializer.is_header_done() : serializer.is_done())) {
        serializer.next(error, [&](boost::beast::error_code&, const auto& buffers) {
            bytes += boost::beast::buffers_to_string(buffers);
            // The serializer moves on only by what is consumed; without this the next round would
            // give the same bytes again.
            serializer.consume(boost::asio::buffer_size(buffers));
        });
    }
    return bytes;
}

template <class Body>
void SetHead(http::response<Body>& message, const HttpAnswer& answer, const std::string& contentType) {
    message.result(static_cast<unsigned>(answer.status));
    for (const auto& [name, value] : answer.fields) {
        // Inserting keeps fields that share a name as separate lines, where set would replace the
        // earlier one.
        message.insert(name, value);
    }
    if (!contentType.empty()) {
        // Set comes after the inserts, so this type replaces a Content-Type among the answer's
        // fields.
        message.set(http::field::content_type, contentType);
    }
}

}  // namespace

AnswerWriter::AnswerWriter(ConnectionStream& stream, std::chrono::milliseconds keepAlive)
    : m_stream(stream), m_keepAlive(keepAlive) {}

bool AnswerWriter::Write(const HttpAnswer& answer, bool headOnly, bool close, std::size_t requestsLeft) {
    if (answer.stream) {
        return WriteStream(answer, headOnly);
    }
    const bool content = !WithoutContent(answer.status);
    const bool errorBody = answer.status >= 400 && answer.body.empty();
    // Empty unless the server sends its own error body.
    const std::string ownBody = errorBody ? ErrorBody(answer.status) : std::string();
    // For a status without content ownBody is empty, so a body the answer holds is left out. The
    // view points into ownBody or the answer, and both must live until the send below.
    const std::string_view body = errorBody || !content ? std::string_view(ownBody) : answer.body.View();
    // The message only points at the body: the head is serialised alone and
    // the body goes out from where the answer holds it, in the same send.
    http::response<http::span_body<const char>> message;
    SetHead(message, answer,
            errorBody ? std::string(ara::rest::serialize::JSONSerializer::kMimeType)
                      : body.empty() ? std::string() : answer.contentType);
    message.body() = {body.data(), body.size()};
    if (content) {
        // The length comes from the body even for HEAD: 12 bytes give "Content-Length: 12" though
        // only the head is sent. An empty 200 says 0, so the client knows that nothing follows.
        message.prepare_payload();
    }
    if (close) {
        message.set(http::field::connection, "close");
    } else {
        // Whole seconds, rounded down: 5500 ms gives "timeout=5".
        message.set(http::field::keep_alive, "timeout=" + std::to_string(m_keepAlive.count() / 1000) +
                                                 ", max=" + std::to_string(requestsLeft));
    }
    const std::string head = Serialized(message, true);
    return m_stream.Write({head, headOnly ? std::string_view() : body});
}

bool AnswerWriter::WriteRefusal(int status, const std::string& detail) {
    return m_stream.Write({RefusalText(status, detail)});
}

std::string AnswerWriter::RefusalText(int status, const std::string& detail) {
    http::response<http::string_body> message;
    message.result(static_cast<unsigned>(status));
    message.set(http::field::content_type, ara::rest::serialize::JSONSerializer::kMimeType);
    message.set(http::field::connection, "close");
    message.body() = ErrorBody(status, detail);
    message.prepare_payload();
    return Serialized(message, false);
}

bool AnswerWriter::WriteContinue() { return m_stream.Write({"HTTP/1.1 100 Continue\r\n\r\n"}); }

bool AnswerWriter::WriteStream(const HttpAnswer& answer, bool headOnly) {
    http::response<http::empty_body> message;
    SetHead(message, answer, kEventStreamType);
    // A stream always ends its connection, so Write's close and requestsLeft play no part here.
    message.set(http::field::connection, "close");
    message.chunked(true);
    bool written = m_stream.Write({Serialized(message, true)});
    // For HEAD finished starts out true, so the callback is never asked and no chunk follows the
    // head. Stopping is looked at only between texts, so a stop can wait as long as one call of
    // the callback takes.
    for (bool finished = headOnly; written && !finished && !m_stream.Stopping();) {
        const std::string text = answer.stream(finished);
        // A chunk of length zero marks the end of a chunked body, so an empty text must not be
        // sent as one.
        if (!text.empty()) {
            written = m_stream.Write({boost::beast::buffers_to_string(http::make_chunk(boost::asio::buffer(text)))});
        }
        // Only a finished stream gets the closing chunk; after a stop or a failed write the client
        // sees the body cut off.
        if (written && finished) {
            written = m_stream.Write({boost::beast::buffers_to_string(http::make_chunk_last())});
        }
    }
    // Reached after a HEAD, a failed write or a stop as well as after a normal end.
    if (answer.streamEnded) {
        answer.streamEnded();
    }
    return written;
}

}  // namespace zorn::detail
