#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/server/events/EventHub.h"
#include "platform/zorn/server/http/HttpAnswer.h"
#include "platform/zorn/server/http/ServerConfiguration.h"
#include "platform/zorn/server/requests/HttpRequest.h"

namespace zorn {
class Server;
class ServerReply;
class ServerRequest;
class ServerResource;
class ServerXObject;
}  // namespace zorn

namespace zorn::detail {

// Answers the HTTP requests of one server from its object tree:
//   "/"                 GET: the service list
//   service path        GET
//   resource path       GET, POST (create), as the description allows
//   element path        GET, POST (update), DELETE, as the description allows
//   GET with "Accept: text/event-stream" on "/", a resource or an element:
//   a server-sent event stream (HEAD: its head alone, holding no place).
// A target in absolute form ("http://<host>:<port>/<path>") names the
// resource of its path.
// Unknown paths are answered 404, methods the description does not offer
// 405 (with "Allow"), a JSON body over the configured caps 413 or 400, an
// exception of a handler or of a callback before the change 500; the server
// goes on serving.
class RequestRouter {
public:
    RequestRouter(const Server& server, std::shared_ptr<EventHub> events, ServerConfiguration configuration,
                  std::string baseUri);

    // Before the body of a request whose head announced its length: true
    // once the object the request is for refused a body of that length, the
    // refusal in `answer`.
    bool RefusesBody(const HttpRequest& head, std::uint64_t length, HttpAnswer& answer) const;
    // The request's body moves on to the model.
    void Handle(HttpRequest&& http, HttpAnswer& answer) const;

private:
    struct Target {
        std::shared_ptr<ServerXObject> object;     // empty for "/"
        std::shared_ptr<ServerResource> resource;  // the element's resource
        bool isElement = false;
    };

    // Runs a step of the model: false, with the 500 answer in `reply`, when
    // it threw (logged).
    bool Guarded(const ServerRequest& request, ServerReply& reply, const std::function<void()>& run) const;
    std::optional<Target> Resolve(const std::string& path) const;
    std::vector<std::string> AllowedMethods(const Target& target) const;
    bool RaisesEvents(const Target& target) const;
    void Route(const ServerRequest& request, bool headOnly, ServerReply& reply, HttpAnswer& answer,
               bool& streaming) const;
    // False, answered in `reply` (413 or 400), when a body read as JSON is
    // over the configured size or member cap: it is refused before parsing.
    bool WithinJsonCaps(const ServerRequest& request, ServerReply& reply) const;
    // False when the stream was refused (answered in `reply`).
    bool OpenStream(const Target& target, const std::string& path, bool headOnly, ServerReply& reply,
                    HttpAnswer& answer) const;
    static void StreamHead(HttpAnswer& answer);
    void Write(ServerReply& reply, HttpAnswer& answer) const;

    const Server& m_server;
    std::shared_ptr<EventHub> m_events;
    ServerConfiguration m_configuration;
    std::string m_baseUri;
};

}  // namespace zorn::detail
