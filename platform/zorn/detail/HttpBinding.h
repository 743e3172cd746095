#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/zorn/detail/ClientSecret.h"
#include "platform/zorn/detail/ServerConfiguration.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace zorn::detail {

class ConnectionStream;
class HttpServer;

// One HTTP server socket with its threads, set up from a server
// configuration: address and port, connection threads and cap, body size cap
// (larger bodies are answered 413 before anything reaches the model), header
// block cap (431), request deadline (408), read, write and keep-alive
// timeouts. After a refused body the connection is closed, never read on.
// Before its body is read, a request with two different Content-Length
// values is answered 400 and, with a client secret, one that does not
// present the secret in its one Authorization field, exactly as sent, 401
// (saying how to, never the secret); the connection is then closed.
class HttpBinding {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    HttpBinding(ServerConfiguration configuration, std::optional<ClientSecret> clientSecret);
    ~HttpBinding();
    HttpBinding(const HttpBinding&) = delete;
    HttpBinding& operator=(const HttpBinding&) = delete;

    // Binds the socket; throws std::runtime_error when that fails, naming the
    // address, the reason and the configuration file whose "port" to change.
    void Bind();
    // "http://<address>:<port>" once bound.
    std::string GetBaseUri() const;
    // Serves every request with the handler on threads of its own; returns
    // once the server takes connections. Throws std::runtime_error when it
    // does not start.
    void Listen(Handler handler);
    // Stops taking connections and waits until the requests in progress ended.
    void Stop();

private:
    // The bar before routing: true once a refusal is in `response`. A
    // request that passes proves its connection (ConnectionSlot).
    bool Refused(const httplib::Request& request, httplib::Response& response) const;
    // Whether the request's one Authorization field presents the secret.
    bool PresentsSecret(const ConnectionStream& stream) const;

    ServerConfiguration m_configuration;
    const std::optional<ClientSecret> m_clientSecret;
    std::unique_ptr<HttpServer> m_http;
    int m_port = 0;
    std::thread m_listener;
};

}  // namespace zorn::detail
