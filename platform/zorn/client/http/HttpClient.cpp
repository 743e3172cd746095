/*
 * Runs a single GET: Get checks the path, connects, creates the reader and sends the request, then
 * ReadBody goes on with that reader. Failures before the answer are kept in m_failure, later ones
 * in the reader, and GetFailure joins the two.
 */
#include "platform/zorn/client/http/HttpClient.h"

#include <algorithm>

namespace zorn::detail {
namespace {

// A byte that may not stand in a request line as it is: it would end the
// line or the path early.
bool Unsendable(char byte) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as a control character
    // without the cast.
    const auto code = static_cast<unsigned char>(byte);
    return code <= 0x20 || code == 0x7f;
}

}  // namespace

HttpClient::HttpClient(const ara::rest::Client& client, Kind kind, ReadAllowance* allowance,
                       std::optional<std::chrono::milliseconds> within)
    : m_client(client), m_kind(kind), m_allowance(allowance), m_within(within) {}

std::chrono::milliseconds HttpClient::Within(std::chrono::milliseconds timeout,
                                             AnswerReader::Clock::time_point started) const {
    if (!m_within) {
        return timeout;
    }
    // With a bound of 3000 ms and 1200 ms gone, a timeout of 5000 ms becomes 1800 ms; after 3500
    // ms it is 0. Elapsed time is rounded up so that the rest is never overstated. The clamp needs
    // a timeout that is not negative.
    const auto left = *m_within - std::chrono::ceil<std::chrono::milliseconds>(AnswerReader::Clock::now() - started);
    return std::clamp(left, std::chrono::milliseconds::zero(), timeout);
}

std::optional<unsigned> HttpClient::Get(const std::string& path, const std::string& mediaType) {
    const auto started = AnswerReader::Clock::now();
    const auto& configuration = m_client.GetConfiguration();
    const std::string host = m_client.GetEndpoint().GetHost();
    // Checked before connecting, so a path that could break the request line causes no traffic.
    if (path.empty() || std::any_of(path.begin(), path.end(), Unsendable)) {
        m_failure = "path not sendable";
        return std::nullopt;
    }
    if (!m_socket.Connect(host, m_client.GetPort(), Within(configuration.requestTimeout, started))) {
        m_failure = "could not connect";
        return std::nullopt;
    }
    // The reader's deadline starts here, so sending counts against it and connecting does not,
    // unless m_within bounds the whole.
    m_reader.emplace(m_socket, configuration, m_kind, m_allowance,
                     m_within ? std::optional(Within(configuration.answerTimeout, started)) : std::nullopt);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" +
                                std::to_string(m_client.GetPort()) + "\r\nAccept: " + mediaType +
                                "\r\nConnection: close\r\n\r\n";
    if (!m_socket.Send(request, Within(configuration.requestTimeout, started))) {
        m_failure = "request not sent";
        return std::nullopt;
    }
    return m_reader->ReadHead();
}

// Without a reader, because Get failed early or was not called, the answer is false.
bool HttpClient::ReadBody(const AnswerReader::BodySink& sink) { return m_reader && m_reader->ReadBody(sink); }

const std::string& HttpClient::GetFailure() const {
    return m_failure.empty() && m_reader ? m_reader->Failure() : m_failure;
}

bool HttpClient::Breached() const { return m_reader && m_reader->Breached(); }

// The socket exists from construction, so a stop that comes before Get still takes effect.
void HttpClient::Stop() { m_socket.Stop(); }

}  // namespace zorn::detail
