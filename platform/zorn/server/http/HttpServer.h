#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/log/LogThrottle.h"
#include "platform/zorn/server/http/ConnectionStream.h"
#include "platform/zorn/server/http/ConnectionThreads.h"
#include "platform/zorn/server/http/HttpAnswer.h"
#include "platform/zorn/server/http/ServerConfiguration.h"
#include "platform/zorn/server/requests/HttpRequest.h"
#include "platform/zorn/server/requests/RequestReader.h"

namespace zorn::detail {

class AnswerWriter;

// Serves the connections of one HTTP server, each on a thread of its own
// (ConnectionThreads) through a ConnectionStream (head and request deadlines,
// keep-alive wait) and a RequestReader per request (the caps of the head,
// its lines and the body), so that slow, idle or hostile clients cannot hold
// the threads or the memory the others need. Each request's head meets the
// bar, and a length it announces the body bar, before its body is read; a
// connection beyond the cap, or one whose place a newer connection took
// before it proved itself, is answered 503 and closed, and one whose place a
// newer connection took while it idled between requests is closed without a
// word. After a refused request the connection ends, so that what is
// left of it is never read as a further request: what still comes within
// bounds is dropped first, so that a client that sends its whole request
// before it reads can read the refusal. Nothing a client sends ends the
// process: a connection that fails is logged and closed.
class HttpServer {
public:
    // Judges a request's head before its body is read: true once a refusal
    // is in `answer`. Runs on the connection's thread (ConnectionSlot).
    using Bar = std::function<bool(const RequestReader& head, HttpAnswer& answer)>;
    // Judges the body's length that a head which passed the bar announced,
    // before the body is read: true once a refusal is in `answer`.
    using BodyBar = std::function<bool(const HttpRequest& head, std::uint64_t length, HttpAnswer& answer)>;
    // Answers a request read whole, whose body it may take.
    using Handler = std::function<void(HttpRequest&& request, HttpAnswer& answer)>;

    HttpServer(const ServerConfiguration& configuration, Bar bar, BodyBar bodyBar, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Takes an accepted connection's socket, which it closes once served;
    // when it throws, the socket was not taken.
    void Serve(int socket);
    // Ends every wait for a client and waits until the connections ended.
    void Stop();

private:
    // kNothing: no request began; kRefused: refused before the request was
    // read whole.
    enum class Outcome { kServed, kEnd, kNothing, kRefused };

    void ServeConnection(int socket);
    // One request of the connection; `rest` takes what came after it.
    Outcome ServeRequest(ConnectionStream& stream, AnswerWriter& writer, std::string& rest, std::size_t left);
    // Reads until the reader has reached `goal` or refused: false when the
    // bytes stopped coming.
    static bool ReadUntil(ConnectionStream& stream, RequestReader& reader, RequestReader::Progress goal,
                          RequestReader::Progress& progress);
    // A refusal of the server's own (with `detail`, see ErrorBody); without
    // its body to a HEAD request.
    static bool WriteRefusal(AnswerWriter& writer, int status, bool headOnly, const std::string& detail = "");
    void Refuse(int socket);

    const ServerConfiguration m_configuration;
    const ConnectionStream::Limits m_limits;
    const RequestReader::Caps m_caps;
    const Bar m_bar;
    const BodyBar m_bodyBar;
    const Handler m_handler;
    const int m_stopFd;
    ara::log::LogThrottle m_refusals;
    ConnectionThreads m_threads;
};

}  // namespace zorn::detail
