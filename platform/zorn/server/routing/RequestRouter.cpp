/*
 * Takes a request from its raw form to a finished answer. Handle converts it, Route finds the
 * object for the path, checks method and JSON caps and calls the handler, and Write copies the
 * reply into the answer. An event stream leaves this path: OpenStream fills the answer itself and
 * Write is skipped. RefusesBody runs earlier, on the head alone, and uses the same Resolve and
 * AllowedMethods so that both stages judge alike. Calls into the model's handlers run inside
 * Guarded, which turns exceptions into a 500. The router keeps no state between requests, but the
 * server it refers to has to outlive it.
 */
#include "platform/zorn/server/routing/RequestRouter.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/server/BodyJudge.h"
#include "platform/zorn/server/Server.h"
#include "platform/zorn/server/events/EventStreamResponder.h"
#include "platform/zorn/server/routing/Codec.h"
#include "platform/zorn/server/routing/Representation.h"
#include "platform/zorn/server/routing/ServiceDescription.h"

namespace zorn::detail {
namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which is how DecodedQueryPart
// recognizes a broken escape. "F" is lowered to "f" and gives 5 + 10 = 15.
int HexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A name or value of a query as a form writes it: "+" for a blank, "%XX"
// for a byte; an escape that is none stays as it is.
std::string DecodedQueryPart(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits have to lie inside the text: "100%" and "%4" keep their percent sign, and so
        // does "%zz".
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the "/". The decoded byte is not looked at again, so
            // "%2B" yields a plus sign and not a blank.
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// A multimap, because a name may come more than once: "?a=1&a=2" keeps both values. A target
// without "?" gives an empty map.
std::multimap<std::string, std::string> Query(const std::string& target) {
    std::multimap<std::string, std::string> query;
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos) {
        return query;
    }
    for (std::size_t start = mark + 1; start <= target.size();) {
        // The last pair has no "&" behind it; npos is cut down to the end of the target, and the
        // start after it then ends the loop. In "/x?a=1&&b" the pairs are "a=1", an empty one that
        // is skipped, and "b" with an empty value.
        const std::size_t end = std::min(target.find('&', start), target.size());
        const std::string pair = target.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            // Split first, decoded after: an escaped "%3D" or "%26" thus stays part of its name or
            // value. Only the first "=" divides, so "a=b=c" has the value "b=c".
            query.emplace(DecodedQueryPart(pair.substr(0, equals)),
                          equals == std::string::npos ? std::string() : DecodedQueryPart(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return query;
}

// The target in origin form: one in absolute form, as a client sends it to a
// proxy, names the resource by what follows its scheme and authority (the
// server serves one host, whichever the authority names).
std::string OriginForm(const std::string& target) {
    for (const std::string scheme : {"http://", "https://"}) {
        // Schemes are compared without regard to letter case; a target shorter than the scheme
        // simply does not match.
        if (boost::beast::iequals(boost::beast::string_view(target).substr(0, scheme.size()), scheme)) {
            const std::size_t path = target.find_first_of("/?", scheme.size());
            if (path == std::string::npos) {
                return "/";
            }
            return target[path] == '/' ? target.substr(path) : "/" + target.substr(path);
        }
    }
    return target;
}

// The request as the model sees it, with `body` in place of the request's.
ServerRequest ToServerRequest(const HttpRequest& http, SharedBytes body) {
    const std::string target = OriginForm(http.target);
    std::string path = target.substr(0, target.find('?'));
    // One trailing slash is dropped, so "/a/b/" finds the same object as "/a/b", while "/" itself
    // stays. The path is not percent-decoded, unlike the query: Resolve compares it as the client
    // wrote it.
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    Header header;
    for (const auto& [name, value] : http.fields) {
        header.SetField(name, value);
    }
    // Handlers never meet HEAD; they answer it as a GET. Handle looks at the original method to
    // tell Route when only a head is wanted.
    const std::string method = http.method == "HEAD" ? "GET" : http.method;
    return ServerRequest(method, path, std::move(header), std::move(body), Query(target));
}

// A substring search, so the type is also found within a list of accepted types. A HEAD request
// counts too, having become a GET in ToServerRequest.
bool WantsEventStream(const ServerRequest& request) {
    return request.GetMethod() == "GET" &&
           request.GetHeader().GetField("Accept").find("text/event-stream") != std::string::npos;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

}  // namespace

RequestRouter::RequestRouter(const Server& server, std::shared_ptr<EventHub> events, ServerConfiguration configuration,
                             std::string baseUri)
    : m_server(server),
      m_events(std::move(events)),
      m_configuration(std::move(configuration)),
      m_baseUri(std::move(baseUri)) {}

bool RequestRouter::Guarded(const ServerRequest& request, ServerReply& reply, const std::function<void()>& run) const {
    try {
        run();
        return true;
    } catch (const std::exception& error) {
        LibraryLogger().LogError() << m_server.GetName() << ": " << request.GetMethod() << " " << request.GetPath()
                                   << " failed: " << error.what();
    } catch (...) {
        LibraryLogger().LogError() << m_server.GetName() << ": " << request.GetMethod() << " " << request.GetPath()
                                   << " failed with an unknown exception";
    }
    // Starts over with a fresh reply, since the step may have set fields or a body before it
    // threw. The client gets only the general text; what the exception said goes to the log.
    reply = ServerReply();
    reply.SendError("Internal Server Error", 500);
    return false;
}

// Only the head is there yet, so the request built here has an empty body and a BodyJudge has to
// decide by the head and `length` alone. False means the body should be received and the request
// handled as usual.
bool RequestRouter::RefusesBody(const HttpRequest& head, std::uint64_t length, HttpAnswer& answer) const {
    if (head.method != "POST") {
        return false;
    }
    const ServerRequest request = ToServerRequest(head, SharedBytes());
    ServerReply reply;
    // Stays true for an unknown path, for "/" and for a step that never asks a judge, which leaves
    // those answers to Handle.
    bool takes = true;
    // Only a POST that reaches its object's handler is judged here: any other
    // answer comes once the body came, as without a length.
    const bool judged = Guarded(request, reply, [&] {
        const auto target = Resolve(request.GetPath());
        if (target && target->object) {
            const auto allowed = AllowedMethods(*target);
            const auto judge = std::dynamic_pointer_cast<BodyJudge>(target->object);
            // The order matters: a judge is asked only when POST is allowed, so a method that is
            // not offered still ends in the 405 of Route. An object that is no BodyJudge takes a
            // body of any length.
            takes = std::find(allowed.begin(), allowed.end(), "POST") == allowed.end() || !judge ||
                    judge->TakesBody(request, length, reply);
        }
    });
    // When the judge threw, Guarded has already put the 500 into the reply, and that is sent as
    // the refusal. A judge that says no has to fill the reply itself, because it is written as it
    // stands.
    if (judged && takes) {
        return false;
    }
    Write(reply, answer);
    return true;
}

void RequestRouter::Handle(HttpRequest&& http, HttpAnswer& answer) const {
    // Moves the body alone out of `http`; its method, target and fields stay intact, and the
    // method is still read below.
    const ServerRequest request = ToServerRequest(http, std::move(http.body));
    ServerReply reply;
    bool streaming = false;
    // `streaming` turns true only once OpenStream has returned, so an exception on the way leaves
    // it false and the 500 is written.
    Guarded(request, reply, [&] { Route(request, http.method == "HEAD", reply, answer, streaming); });
    if (!streaming) {
        Write(reply, answer);
    }
}

// The order of the checks decides the answer: an unknown path is 404 whatever the method, and a
// stream is judged by RaisesEvents before the ordinary method check. When it returns without an
// exception, either the reply is filled or `streaming` is true.
void RequestRouter::Route(const ServerRequest& request, bool headOnly, ServerReply& reply, HttpAnswer& answer,
                          bool& streaming) const {
    const auto target = Resolve(request.GetPath());
    if (!target) {
        reply.SendError("Not Found", 404);
        return;
    }
    if (WantsEventStream(request)) {
        streaming = OpenStream(*target, request.GetPath(), headOnly, reply, answer);
        return;
    }
    const auto allowed = AllowedMethods(*target);
    if (std::find(allowed.begin(), allowed.end(), request.GetMethod()) == allowed.end()) {
        // HTTP requires this field with a 405; for a resource that can be read and created in it
        // says "GET, POST".
        reply.GetHeader().SetField("Allow", Join(allowed));
        reply.SendError("Method Not Allowed", 405);
        return;
    }
    // Only "/" has no object, and AllowedMethods offers nothing but GET there, so the service list
    // is the one possible answer.
    if (!target->object) {
        Codec::SendObject(request, reply, Representation::Root(m_server.GetName(), m_server.GetServices()), 200);
        return;
    }
    // Has to come before OnPost, where a handler may parse the body; checked later, the caps would
    // no longer limit the work of parsing.
    if (request.GetMethod() == "POST" && !WithinJsonCaps(request, reply)) {
        return;
    }
    // Stays so for a method that the description offers but none of the branches below serves,
    // such as a PUT, which then ends in the 405 further down.
    RouteResult result = RouteResult::kNotHandled;
    if (request.GetMethod() == "GET") {
        result = target->object->OnGet(request, reply);
    } else if (request.GetMethod() == "POST") {
        result = target->object->OnPost(request, reply);
    } else if (request.GetMethod() == "DELETE") {
        result = target->object->OnDelete(request, reply);
    }
    // A sent reply stands, whatever result the handler returned.
    if (reply.IsSent()) {
        return;
    }
    if (result == RouteResult::kNotHandled) {
        reply.SendError("Method Not Allowed", 405);
    } else {
        LibraryLogger().LogError() << m_server.GetName() << ": " << request.GetMethod() << " " << request.GetPath()
                                   << " was handled without an answer";
        reply.SendError("Internal Server Error", 500);
    }
}

// The caps concern JSON alone; a body in another format, or of a type that nothing reads, passes
// here and is left to the handler.
bool RequestRouter::WithinJsonCaps(const ServerRequest& request, ServerReply& reply) const {
    if (!Codec::ReadsJson(request)) {
        return true;
    }
    // The size goes first since it costs nothing to read, and it bounds how many bytes
    // CountMembers has to scan. Both caps are inclusive: a body of exactly maxJsonBytes bytes
    // passes.
    if (request.GetBody().size() > m_configuration.maxJsonBytes) {
        reply.SendError("Payload Too Large: a JSON body holds " + std::to_string(m_configuration.maxJsonBytes) +
                            " bytes at most",
                        413);
        return false;
    }
    if (ara::rest::serialize::JSONSerializer::CountMembers(request.GetBody()) > m_configuration.maxJsonMembers) {
        reply.SendError("Bad Request: a JSON body holds " + std::to_string(m_configuration.maxJsonMembers) +
                            " members at most",
                        400);
        return false;
    }
    return true;
}

// Walks the tree from service to resource to element and takes the first whose path is equal, so
// the cost grows with the number of objects. The target shares ownership, which keeps its object
// alive while the request is handled even if the tree drops it meanwhile. No value at all means
// 404, unlike the empty Target of "/".
std::optional<RequestRouter::Target> RequestRouter::Resolve(const std::string& path) const {
    if (path == "/") {
        return Target{};
    }
    for (const auto& service : m_server.GetServices()) {
        if (service->GetUri().GetPath() == path) {
            // A service has no resource in its Target; AllowedMethods and RaisesEvents tell it
            // from resources and elements by that.
            return Target{service, nullptr, false};
        }
        for (const auto& resource : service->GetResources()) {
            if (resource->GetUri().GetPath() == path) {
                return Target{resource, resource, false};
            }
            for (const auto& element : resource->GetElements()) {
                if (element->GetUri().GetPath() == path) {
                    return Target{element, resource, true};
                }
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> RequestRouter::AllowedMethods(const Target& target) const {
    if (!target.resource) {
        return {"GET"};
    }
    // The description is looked up anew on each call, so nothing here has to be refreshed when a
    // spec is replaced.
    const ServiceDescription description(*target.resource);
    return target.isElement ? description.ElementMethods() : description.ResourceMethods();
}

// The root always has events and a service never has. A resource or element needs both GET among
// its methods and its level among the described events, since a stream also hands out its state.
bool RequestRouter::RaisesEvents(const Target& target) const {
    if (!target.object) {
        return true;
    }
    if (!target.resource) {
        return false;
    }
    const auto allowed = AllowedMethods(target);
    return std::find(allowed.begin(), allowed.end(), "GET") != allowed.end() &&
           ServiceDescription(*target.resource).RaisesEvents(target.isElement ? "element" : "resource");
}

// Everything that can refuse the stream comes before the subscription, so a refused client takes
// no place in the hub. On true the answer is complete and `reply` is no longer used.
bool RequestRouter::OpenStream(const Target& target, const std::string& path, bool headOnly, ServerReply& reply,
                               HttpAnswer& answer) const {
    if (!RaisesEvents(target)) {
        reply.SendError("Method Not Allowed: no events on " + path, 405);
        return false;
    }
    if (target.object && !target.object->RunPreGet(reply)) {
        ServerXObject::CompleteRefusal(reply);
        return false;
    }
    if (headOnly) {
        // The head of a stream without one: no subscriber's place, no event.
        StreamHead(answer);
        // Finishes on its first call without a byte. The hub was never asked, so there is no
        // streamEnded to set either.
        answer.stream = [](bool& finished) {
            finished = true;
            return std::string();
        };
        return true;
    }
    EventStreamResponder::Snapshot snapshot;
    if (!target.object) {
        // Holds the bare `this`: the router has to outlive each stream on "/".
        snapshot = [this] { return Representation::Root(m_server.GetName(), m_server.GetServices()); };
    } else if (target.isElement) {
        // A weak pointer, so that an open stream does not keep a deleted element alive; once it is
        // gone the snapshot has no value. The resource below is held the same way.
        snapshot = [element = std::weak_ptr<ServerXObject>(target.object)] {
            const auto alive = element.lock();
            return alive ? std::optional<ara::rest::ogm::Object>(alive->ToOGM()) : std::nullopt;
        };
    } else {
        snapshot = [resource = std::weak_ptr<ServerResource>(target.resource)] {
            const auto alive = resource.lock();
            return alive ? std::optional<ara::rest::ogm::Object>(Representation::Resource(*alive)) : std::nullopt;
        };
    }
    const auto subscriber = m_events->Subscribe(path);
    if (!subscriber) {
        reply.SendError("Service Unavailable: no more event streams", 503);
        return false;
    }
    auto responder = std::make_shared<EventStreamResponder>(subscriber, std::move(snapshot), m_configuration.heartbeat,
                                                            target.isElement);
    StreamHead(answer);
    // The answer's function owns the responder, which therefore lives as long as the stream can
    // still be asked for its next part.
    answer.stream = [responder](bool& finished) { return responder->Next(finished); };
    // Gives the subscriber's place back. It holds the hub by a pointer of its own, so it works
    // even if the router is gone by then.
    answer.streamEnded = [events = m_events, subscriber] { events->Unsubscribe(subscriber); };
    return true;
}

// Writes to the answer directly, since Write does not run for a stream. "no-cache" keeps caches
// from serving old events as if they were current.
void RequestRouter::StreamHead(HttpAnswer& answer) {
    answer.status = 200;
    answer.fields.emplace_back("Cache-Control", "no-cache");
}

void RequestRouter::Write(ServerReply& reply, HttpAnswer& answer) const {
    const Header& header = reply.GetHeader();
    // A handler that set no status leaves 0, which is answered as 200.
    answer.status = header.GetStatus() == 0 ? 200 : header.GetStatus();
    for (const auto& [name, value] : header.GetFields()) {
        // The type travels in `contentType` below, and a length set by a handler is dropped so
        // that it cannot contradict the body.
        if (Header::SameName(name, "Content-Type") || Header::SameName(name, "Content-Length")) {
            continue;
        }
        const bool relativeLocation = Header::SameName(name, "Location") && !value.empty() && value[0] == '/';
        answer.fields.emplace_back(name, relativeLocation ? m_baseUri + value : value);
    }
    if (!reply.GetBody().empty()) {
        // Takes the body out of the reply instead of copying it. `header` refers into the same
        // reply and is read afterwards, so TakeBody has to leave the header as it is.
        answer.body = reply.TakeBody();
        answer.contentType = header.GetField("Content-Type");
    }
}

}  // namespace zorn::detail
