#pragma once

#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/client/budget/ReadAllowance.h"
#include "platform/zorn/client/http/ClientSocket.h"
#include "platform/zorn/client/rest/ClientConfiguration.h"

namespace zorn::detail {

// Reads one answer of a REST server from the client's socket through an
// HTTP/1.1 parser that reads every byte itself, under the caps of the
// client's configuration, so that a server that never stops talking neither
// fills the client's memory nor holds it without end: the head (status line
// included), with every interim (1xx) answer before it, within the header cap
// and the answer deadline; an answer's body within the answer cap, the whole
// answer within the deadline; an event stream's body without end, each
// framing line (chunk size, extensions, trailers) within the answer cap.
// Each wait for bytes is bounded by the request timeout, a stream's body by
// the stream timeout. The answer's fields are not kept (only its status and
// framing matter here), so that no field can outgrow what the parser holds.
// With an allowance, every byte received counts against it (heads, interim
// answers, framing and body alike), and the reader stops once it refuses.
class AnswerReader {
public:
    enum class Kind { kAnswer, kEventStream };
    using Clock = ClientSocket::Clock;
    // Takes a piece of the body; false to read no further.
    using BodySink = std::function<bool(const char* data, std::size_t size)>;

    // The deadline counts from here: the answer timeout of the
    // configuration, or `answerTime` when given. The allowance, when there
    // is one, outlives the reader.
    AnswerReader(ClientSocket& socket, const ara::rest::ClientConfiguration& configuration, Kind kind,
                 ReadAllowance* allowance = nullptr, std::optional<std::chrono::milliseconds> answerTime = {});

    // Reads up to the head of the final answer; its status, or nothing when
    // the answer failed.
    std::optional<unsigned> ReadHead();
    // Reads the body of the answer whose head was read, handing it piece by
    // piece to `sink`; true once it came whole.
    bool ReadBody(const BodySink& sink);

    // Why the answer was not read whole; empty while nothing failed.
    const std::string& Failure() const { return m_failure; }
    // Whether the failure is the server's answer passing a cap, a deadline or
    // the rules of HTTP, rather than a lost connection or a silent server.
    bool Breached() const { return m_breached; }

private:
    // Beast's parser, which keeps no field: its fields hold a value of at
    // most 65,533 bytes and throw beyond.
    class Parser : public boost::beast::http::response_parser<boost::beast::http::buffer_body> {
        void on_field_impl(boost::beast::http::field, boost::beast::string_view, boost::beast::string_view,
                           boost::beast::error_code&) override {}
    };
    enum class Filled { kMore, kEnd, kFailed };

    void StartParser();
    // Hands the parser what it has not taken yet; the parser's verdict.
    boost::beast::error_code Parse();
    // Receives more bytes while the parser's input keeps under `cap`.
    Filled Fill(std::size_t cap);
    // What the head may still take of the header cap.
    std::size_t HeadRoom() const;
    // The end of the stream; false when the answer was not whole then.
    bool End();
    // True (and the failure named) once a deadline that holds has passed.
    bool Deadline();
    // Names the first failure; false, for the reads it ends.
    bool Fail(std::string what, bool breached);
    // Names the parser's refusal after the cap or rule it broke.
    bool Refuse(const boost::beast::error_code& error);

    ClientSocket& m_socket;
    const ara::rest::ClientConfiguration& m_configuration;
    const Kind m_kind;
    ReadAllowance* const m_allowance;
    const std::chrono::milliseconds m_answerTime;
    const Clock::time_point m_deadline;
    std::optional<Parser> m_parser;
    // The bytes received and not yet taken by the parser: [m_begin, m_end).
    std::vector<char> m_input;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // The bytes the parser took of the heads read so far.
    std::size_t m_headBytes = 0;
    std::vector<char> m_piece;
    std::string m_failure;
    bool m_breached = false;
};

}  // namespace zorn::detail
