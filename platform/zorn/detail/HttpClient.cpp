#include "platform/zorn/detail/HttpClient.h"

#include <limits>

#include "platform/zorn/detail/EventStreamParser.h"

namespace zorn::detail {
namespace {

AnswerStream::Limits LimitsOf(const ara::rest::ClientConfiguration& configuration, HttpClient::Reading reading) {
    constexpr auto kUnbounded = std::numeric_limits<std::size_t>::max();
    if (reading == HttpClient::Reading::kAnswer) {
        // The body's cap bounds its lines as well.
        return {configuration.requestTimeout,
                configuration.requestTimeout,
                configuration.maxHeaderBytes,
                configuration.maxAnswerBytes,
                kUnbounded,
                configuration.answerTimeout,
                false};
    }
    // A stream has no end; a longer line than its parser takes has none either.
    return {configuration.streamTimeout,
            configuration.requestTimeout,
            configuration.maxHeaderBytes,
            kUnbounded,
            EventStreamParser::kMaxPending,
            configuration.answerTimeout,
            true};
}

}  // namespace

HttpClient::HttpClient(const ara::rest::Client& client, Reading reading)
    : httplib::ClientImpl(client.GetEndpoint().GetHost(), client.GetPort()),
      m_limits(LimitsOf(client.GetConfiguration(), reading)) {
    set_connection_timeout(
        std::chrono::duration_cast<std::chrono::microseconds>(client.GetConfiguration().requestTimeout));
    set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(m_limits.readTimeout));
    set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(m_limits.writeTimeout));
}

bool HttpClient::process_socket(const Socket& socket, std::function<bool(httplib::Stream& strm)> callback) {
    AnswerStream stream(socket.sock, m_limits);
    const bool served = callback(stream);
    m_breach = stream.Breach();
    return served;
}

}  // namespace zorn::detail
