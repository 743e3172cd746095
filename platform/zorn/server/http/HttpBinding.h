#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/zorn/server/http/ClientSecret.h"
#include "platform/zorn/server/http/HttpAcceptor.h"
#include "platform/zorn/server/http/HttpServer.h"
#include "platform/zorn/server/http/ServerConfiguration.h"

namespace zorn::detail {

// One HTTP server socket with its threads, set up from a server
// configuration: address and port, connection threads and cap, body size cap
// (larger bodies are answered 413 before anything reaches the model), header
// block cap (431), request deadline (408), read, write and keep-alive
// timeouts. After a refused body the connection is closed, never read on as
// a request.
// Before its body is read, a request of a method the server does not know is
// answered 400 and, with a client secret, one that does not present the
// secret in its one Authorization field, exactly as sent, 401 (saying how to,
// never the secret); the connection is then closed.
class HttpBinding {
public:
    using BodyBar = HttpServer::BodyBar;
    using Handler = HttpServer::Handler;

    // `name` names the server in log lines.
    HttpBinding(std::string name, ServerConfiguration configuration, std::optional<ClientSecret> clientSecret);
    ~HttpBinding();
    HttpBinding(const HttpBinding&) = delete;
    HttpBinding& operator=(const HttpBinding&) = delete;

    // Binds the socket; throws std::runtime_error when that fails, naming the
    // address, the reason and the configuration file whose "port" to change.
    void Bind();
    // "http://<address>:<port>" once bound.
    std::string GetBaseUri() const;
    // Serves every request with the handler on threads of its own, once the
    // body bar let its body come; returns once the server takes connections.
    void Listen(BodyBar bodyBar, Handler handler);
    // Stops taking connections and waits until the requests in progress ended.
    void Stop();

private:
    // The bar before the body: true once a refusal is in `answer`. A request
    // that passes proves its connection (ConnectionSlot).
    bool Refused(const RequestReader& head, HttpAnswer& answer) const;

    ServerConfiguration m_configuration;
    const std::optional<ClientSecret> m_clientSecret;
    HttpAcceptor m_acceptor;
    std::unique_ptr<HttpServer> m_http;
    int m_port = 0;
};

}  // namespace zorn::detail
