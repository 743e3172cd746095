#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/common/ChildList.h"
#include "platform/zorn/common/rest/Uri.h"
#include "platform/zorn/server/ServerService.h"

namespace zorn {

namespace detail {
class EventHub;
class HttpBinding;
class RequestRouter;
}  // namespace detail

// A zorn server: services served over HTTP on the address and port of its
// JSON configuration file (the file name of `configurationPath` in
// PNC_ETC_DIR; see detail::ServerConfiguration), 127.0.0.1 by default.
//
// Requests run in parallel on the server's threads; the program's callbacks
// run there. Changes of served elements (field writes, additions, removals,
// Notify) are pushed to the subscribers of the element and of its resource
// as server-sent events.
class Server {
public:
    Server(std::string name, std::string configurationPath);
    // Stops serving.
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& GetName() const { return m_name; }

    // From the next Start on, a request must present the client secret
    // (detail::ClientSecret: "Authorization: Bearer" with the contents of the
    // file PNC_REST_SECRET_FILE names), else it is answered 401 and changes
    // nothing; without a readable secret every request is.
    void RequireClientSecret();

    // Serves the service; false (nothing changes) for a service that is there
    // already or has its URI. Services added while serving are announced to
    // the subscribers of "/".
    bool Add(std::shared_ptr<ServerService> service);
    std::vector<std::shared_ptr<ServerService>> GetServices() const;
    // The object whose URI path matches (see BaseXObject::FindByUriRecursive).
    std::shared_ptr<BaseXObject> FindByUriRecursive(const std::string& uri) const;

    // An integer member of the configuration file that the program reads for
    // itself, beside the library's own: `fallback` when the file or the
    // member is absent. Throws std::runtime_error naming the file and the
    // member when the value is no integer in [min, max].
    std::int64_t GetConfigurationInteger(const std::string& key, std::int64_t fallback, std::int64_t min,
                                         std::int64_t max) const;

    // Reads the configuration and starts serving; returns once the server
    // takes connections, or with `blocking` only after Stop. Throws
    // std::runtime_error when the configuration is bad or the address cannot
    // be bound. Starting a running server does nothing.
    void Start(bool blocking = false);
    // Ends every event stream, stops taking connections and waits for the
    // requests in progress. The flag has no meaning for this binding. Must not
    // be called from a request callback.
    void Stop(bool unused = false);
    // Publishes the object to its subscribers as "update" (callback type 0,
    // the only type); false for another type.
    bool Notify(const std::shared_ptr<BaseXObject>& object, std::uint32_t callbackType = 0);
    // "http://127.0.0.1:<port>" while serving, else empty.
    ara::rest::Uri GetAbsoluteUri() const;

private:
    const std::string m_name;
    const std::string m_configurationPath;
    ChildList m_services;
    std::shared_ptr<detail::EventHub> m_events;
    mutable std::mutex m_runMutex;
    std::condition_variable m_stopped;
    std::unique_ptr<detail::RequestRouter> m_router;
    std::unique_ptr<detail::HttpBinding> m_binding;
    ara::rest::Uri m_absoluteUri;
    bool m_requiresClientSecret = false;
};

}  // namespace zorn
