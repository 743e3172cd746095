/*
 * Runs one request over a connected socket with the answer read under limits fixed at
 * construction. LimitsOf turns the configuration and the kind of reading into those limits, the
 * constructor passes their timeouts to the library, and process_socket puts an AnswerStream
 * between the library and the socket.
 */
#include "platform/zorn/detail/HttpClient.h"

#include <limits>

namespace zorn::detail {
namespace {

AnswerStream::Limits LimitsOf(const ara::rest::ClientConfiguration& configuration, HttpClient::Reading reading) {
    const bool answer = reading == HttpClient::Reading::kAnswer;
    // A stream has no end, but each of its lines carries at most what an
    // answer may.
    return {answer ? configuration.requestTimeout : configuration.streamTimeout,
            configuration.requestTimeout,
            configuration.maxHeaderBytes,
            answer ? configuration.maxAnswerBytes : std::numeric_limits<std::size_t>::max(),
            configuration.maxAnswerBytes,
            configuration.answerTimeout,
            !answer};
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
    // Taken while the stream still exists, since it ends with this call. Every exchange overwrites
    // it, so a request without a breach clears the one before.
    m_breach = stream.Breach();
    return served;
}

}  // namespace zorn::detail
