/*
 * Pulls bytes from the socket into one buffer and lets Beast's parser take them from there.
 * ReadHead must come first, since ReadBody goes on with the parser and the unread bytes it leaves
 * behind. Both alternate between Parse, which advances m_begin, and Fill, which advances m_end
 * after checking the deadline, the cap and the allowance. Failures end up in Fail, which keeps the
 * first one.
 */
#include "platform/zorn/client/http/AnswerReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

namespace zorn::detail {
namespace {

namespace http = boost::beast::http;

// How much one receive takes at most, and one piece of a body.
constexpr std::size_t kPieceBytes = 16 * 1024;

std::string Over(const char* what, std::size_t cap) {
    return std::string(what) + " over " + std::to_string(cap) + " bytes";
}

}  // namespace

// The deadline is computed from m_answerTime, so that member must stay declared before m_deadline.
AnswerReader::AnswerReader(ClientSocket& socket, const ara::rest::ClientConfiguration& configuration, Kind kind,
                           ReadAllowance* allowance, std::optional<std::chrono::milliseconds> answerTime)
    : m_socket(socket),
      m_configuration(configuration),
      m_kind(kind),
      m_allowance(allowance),
      m_answerTime(answerTime.value_or(configuration.answerTimeout)),
      m_deadline(Clock::now() + m_answerTime) {}

// A Beast parser reads a single message, so each interim answer needs a fresh one. Bytes already
// received stay in m_input for it. The body limit is set for streams too, as Beast's default would
// end a long one.
void AnswerReader::StartParser() {
    m_parser.emplace();
    // The limit is what earlier heads left over: with a cap of 8192 and an interim head of 200
    // bytes, the next head gets 7992. Beast takes it as 32 bits, hence the clamp.
    m_parser->header_limit(
        static_cast<std::uint32_t>(std::min<std::size_t>(HeadRoom(), std::numeric_limits<std::uint32_t>::max())));
    // A stream has no end, but each of its lines carries at most what an
    // answer may.
    m_parser->body_limit(m_kind == Kind::kAnswer ? std::uint64_t{m_configuration.maxAnswerBytes}
                                                 : std::numeric_limits<std::uint64_t>::max());
}

std::optional<unsigned> AnswerReader::ReadHead() {
    for (;;) {
        StartParser();
        while (!m_parser->is_header_done()) {
            const std::size_t before = m_begin;
            const auto error = Parse();
            m_headBytes += m_begin - before;
            // need_more only asks for another Fill; any other error ends the answer.
            if (error && error != http::error::need_more) {
                Refuse(error);
                return std::nullopt;
            }
            if (!m_parser->is_header_done()) {
                const Filled filled = Fill(HeadRoom());
                if (filled == Filled::kFailed || (filled == Filled::kEnd && !End())) {
                    return std::nullopt;
                }
            }
        }
        // An interim answer is whole with its head; the next one follows it
        // within the same deadline and header cap.
        const unsigned status = m_parser->get().result_int();
        // 103 / 100 is 1, so the loop reads on; 200 or 404 is returned.
        if (status / 100 != 1) {
            return status;
        }
    }
}

bool AnswerReader::ReadBody(const BodySink& sink) {
    // Eager parsing lets one Parse go through chunk headers and data together instead of stopping
    // after each element.
    m_parser->eager(true);
    while (!m_parser->is_done()) {
        // The body cannot outgrow the input, and a reader that takes little
        // at a time holds a small piece.
        m_piece.resize(std::max({m_piece.size(), std::min(m_end - m_begin, kPieceBytes), std::size_t{1}}));
        // The parser moves data and size forward as it writes, so both are set anew each round.
        // What remains in size is free room: 16384 offered and 16184 left means 200 bytes taken.
        auto& body = m_parser->get().body();
        body.data = m_piece.data();
        body.size = m_piece.size();
        const auto error = Parse();
        const std::size_t taken = m_piece.size() - body.size;
        // Bytes decoded before an error still reach the sink, as this comes before the error
        // checks. A sink that refuses ends the read with no failure named.
        if (taken > 0 && !sink(m_piece.data(), taken)) {
            return false;
        }
        // need_buffer means the piece is full while input may remain, so the next round offers an
        // emptied piece without receiving.
        if (error == http::error::need_buffer || m_parser->is_done()) {
            continue;
        }
        if (error && error != http::error::need_more) {
            return Refuse(error);
        }
        // The parser took all it was given: the framing between the pieces
        // waits for more, within the answer cap.
        const Filled filled = Fill(m_configuration.maxAnswerBytes);
        // A body with neither length nor chunks ends with the connection: End then completes the
        // parser and the loop stops. A body cut short fails there.
        if (filled == Filled::kFailed || (filled == Filled::kEnd && !End())) {
            return false;
        }
    }
    return true;
}

boost::beast::error_code AnswerReader::Parse() {
    boost::beast::error_code error;
    try {
        m_begin += m_parser->put(boost::asio::const_buffer(m_input.data() + m_begin, m_end - m_begin), error);
    } catch (const std::exception& thrown) {
        // The failure is named here, so the Refuse that the callers make for bad_value cannot
        // replace it. Any error but need_more and need_buffer would stop them as well.
        Fail(std::string("malformed answer: ") + thrown.what(), true);
        error = http::error::bad_value;
    }
    return error;
}

std::size_t AnswerReader::HeadRoom() const {
    // The min keeps the unsigned difference from wrapping; a used up cap gives 0, at which Fill
    // refuses.
    return m_configuration.maxHeaderBytes - std::min(m_headBytes, m_configuration.maxHeaderBytes);
}

AnswerReader::Filled AnswerReader::Fill(std::size_t cap) {
    // Checked before every receive, so a server that sends a byte now and then cannot outlast the
    // deadline although no single wait times out.
    if (Deadline()) {
        return Filled::kFailed;
    }
    // Moving the untaken bytes to the front makes m_end the amount held, which is what the cap is
    // compared with.
    if (m_begin > 0) {
        std::memmove(m_input.data(), m_input.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const bool inHead = !m_parser->is_header_done();
    if (m_end >= cap) {
        Fail(inHead ? Over("header block", m_configuration.maxHeaderBytes)
                    : Over(m_kind == Kind::kAnswer ? "body" : "line", m_configuration.maxAnswerBytes),
             true);
        return Filled::kFailed;
    }
    // Never receives past the cap: with 16384 bytes held under a cap of 20000, at most 3616 more
    // are asked for.
    std::size_t room = std::min(kPieceBytes, cap - m_end);
    if (m_allowance != nullptr) {
        room = m_allowance->Room(room);
    }
    // Spare capacity is used up before the buffer grows, so a short receive causes no
    // reallocation.
    if (m_end < m_input.capacity()) {
        room = std::min(room, m_input.capacity() - m_end);
    } else if (m_input.capacity() == 0) {
        m_input.reserve(room);
    } else {
        // Full past its first piece, the buffer of a head grows once, to the
        // header cap: one that doubles would take up to twice the cap while
        // it is copied. A framing line of the body, whose cap may be 1 GiB,
        // doubles it up to the cap.
        m_input.reserve(inHead ? cap : std::min(2 * m_input.capacity(), cap));
    }
    // Receive writes into the vector's elements, so they must exist first. The size never shrinks,
    // which spares zeroing them again.
    m_input.resize(std::max(m_input.size(), m_end + room));
    const bool bounded = inHead || m_kind == Kind::kAnswer;
    const auto wait = bounded ? m_configuration.requestTimeout : m_configuration.streamTimeout;
    // With a request timeout of 5000 ms and 2000 ms left to the deadline, the wait is 2000 ms. The
    // body of a stream has no deadline to shorten its wait.
    const auto until = bounded ? std::min(Clock::now() + wait, m_deadline) : Clock::now() + wait;
    const auto received = m_socket.Receive(m_input.data() + m_end, room, until);
    switch (received.outcome) {
        case ClientSocket::Received::Outcome::kBytes:
            m_end += received.bytes;
            if (m_allowance != nullptr && !m_allowance->Took(received.bytes)) {
                Fail("more sent than the client reads", false);
                return Filled::kFailed;
            }
            return Filled::kMore;
        case ClientSocket::Received::Outcome::kEnd:
            return Filled::kEnd;
        case ClientSocket::Received::Outcome::kTimeout:
            // When the deadline cut the wait short, Deadline has already named the failure, as a
            // breach; otherwise the server was merely silent.
            if (!Deadline()) {
                Fail("nothing received for " + std::to_string(wait.count()) + " ms", false);
            }
            return Filled::kFailed;
        case ClientSocket::Received::Outcome::kFailed:
            break;
    }
    Fail("connection lost", false);
    return Filled::kFailed;
}

bool AnswerReader::End() {
    boost::beast::error_code error;
    // The parser judges whether the end is a proper one. If it has taken nothing, there is no
    // answer to complete.
    if (m_parser->got_some()) {
        m_parser->put_eof(error);
    }
    if (!m_parser->got_some() || error) {
        return Fail("connection closed before the answer was whole", false);
    }
    return true;
}

bool AnswerReader::Deadline() {
    // Once a stream's head is read, the deadline no longer applies.
    const bool holds = m_kind == Kind::kAnswer || !m_parser->is_header_done();
    if (!holds || Clock::now() < m_deadline) {
        return false;
    }
    Fail(std::string("no whole ") + (m_kind == Kind::kAnswer ? "answer" : "header block") + " within " +
             std::to_string(m_answerTime.count()) + " ms",
         true);
    return true;
}

bool AnswerReader::Fail(std::string what, bool breached) {
    // Later failures are often results of the first, so they are dropped along with their breach
    // flag.
    if (m_failure.empty()) {
        m_failure = std::move(what);
        m_breached = breached;
    }
    return false;
}

bool AnswerReader::Refuse(const boost::beast::error_code& error) {
    if (error == http::error::header_limit) {
        return Fail(Over("header block", m_configuration.maxHeaderBytes), true);
    }
    // Only an answer can get here in practice, as a stream's limit is the largest 64-bit value.
    if (error == http::error::body_limit) {
        return Fail(Over("body", m_configuration.maxAnswerBytes), true);
    }
    return Fail("malformed answer: " + error.message(), true);
}

}  // namespace zorn::detail
