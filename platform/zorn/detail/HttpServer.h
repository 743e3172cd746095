#pragma once

#include <httplib.h>

#include "platform/log/LogThrottle.h"
#include "platform/zorn/detail/ConnectionStream.h"
#include "platform/zorn/detail/ServerConfiguration.h"

namespace zorn::detail {

// cpp-httplib's server with each connection served through a
// ConnectionStream (head and request deadlines, header block and line caps,
// keep-alive wait) on a thread of its own (ConnectionThreads), so that slow,
// idle or hostile clients cannot hold the threads the others need. A
// connection beyond the cap, or one whose place a newer connection took
// before it proved itself, is answered 503 and closed.
class HttpServer : public httplib::Server {
public:
    explicit HttpServer(const ServerConfiguration& configuration);
    ~HttpServer() override;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The library listens with a backlog of 5, so that clients arriving
    // together wait a second or more for their connection; once bound, the
    // socket takes a burst, and the connection cap answers it at once.
    void WidenBacklog();
    // Ends every wait for a client; called before stop().
    void WakeConnections();

private:
    bool process_and_close_socket(socket_t sock) override;
    void Refuse(socket_t sock);

    const ServerConfiguration m_configuration;
    const ConnectionStream::Limits m_limits;
    const int m_stopFd;
    ara::log::LogThrottle m_refusals;
};

}  // namespace zorn::detail
