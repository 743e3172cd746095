#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/zorn/client/http/AnswerReader.h"
#include "platform/zorn/client/http/ClientSocket.h"
#include "platform/zorn/client/rest/Client.h"

namespace zorn::detail {

// One GET of a REST client on the calling thread: connects to the client's
// endpoint within the request timeout, sends the request and reads the
// answer through an AnswerReader under the caps of the client's
// configuration. Stop, from any other thread, ends it.
class HttpClient {
public:
    using Kind = AnswerReader::Kind;

    // Every byte of the answer counts against `allowance`, when there is
    // one; it outlives the client. With `within`, an answer's request as a
    // whole (connecting, sending, the answer) ends by then from Get, whatever
    // the timeouts of the configuration allow.
    HttpClient(const ara::rest::Client& client, Kind kind, ReadAllowance* allowance = nullptr,
               std::optional<std::chrono::milliseconds> within = {});

    // Sends "GET <path>" accepting `mediaType` and reads the answer's head;
    // its status, or nothing when there is none.
    std::optional<unsigned> Get(const std::string& path, const std::string& mediaType);
    // Reads the body of the answer whose head Get read, handing it piece by
    // piece to `sink`; true once it came whole.
    bool ReadBody(const AnswerReader::BodySink& sink);
    // Why the answer was not read whole; empty while nothing failed.
    const std::string& GetFailure() const;
    // Whether the answer failed for passing a cap, a deadline or the rules of
    // HTTP.
    bool Breached() const;
    // Ends the request; safe from any thread.
    void Stop();

private:
    // The configuration's `timeout`, or less when the request's bound leaves
    // less of it from `started`.
    std::chrono::milliseconds Within(std::chrono::milliseconds timeout, AnswerReader::Clock::time_point started) const;

    const ara::rest::Client& m_client;
    const Kind m_kind;
    ReadAllowance* const m_allowance;
    const std::optional<std::chrono::milliseconds> m_within;
    ClientSocket m_socket;
    std::optional<AnswerReader> m_reader;
    std::string m_failure;
};

}  // namespace zorn::detail
