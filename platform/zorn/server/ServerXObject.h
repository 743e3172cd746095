#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/zorn/common/BaseXObject.h"
#include "platform/zorn/server/RouteResult.h"
#include "platform/zorn/server/ServerReply.h"
#include "platform/zorn/server/ServerRequest.h"

namespace zorn {

namespace detail {
class RequestRouter;
}

// A served object: the checks a request must pass before the library applies
// it, and the handlers the HTTP binding calls for it.
//
// A pre-callback returns true to let the library apply the request, or false
// to refuse it. A refusing callback may answer itself (reply.SendError(text,
// 400 or 409)), set only a status on the reply header (403), or leave the
// answer to the library, which then answers 409. The object's own callback
// runs before its container's (element before resource).
class ServerXObject : public BaseXObject {
public:
    // Pre-add (object: the new element) and pre-update: the request body too.
    using PreRequestCallback =
        std::function<bool(std::shared_ptr<BaseXObject>, const ara::rest::ogm::Object& body, ServerReply& reply)>;
    // Pre-get and pre-remove.
    using PreAccessCallback = std::function<bool(std::shared_ptr<BaseXObject>, ServerReply& reply)>;

    ServerXObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    void SetPreAddCallback(PreRequestCallback callback);
    PreRequestCallback GetPreAddCallback() const;
    void SetPreUpdateCallback(PreRequestCallback callback);
    PreRequestCallback GetPreUpdateCallback() const;
    void SetPreGetCallback(PreAccessCallback callback);
    PreAccessCallback GetPreGetCallback() const;
    void SetPreRemoveCallback(PreAccessCallback callback);
    PreAccessCallback GetPreRemoveCallback() const;

    // The request handlers, called once the description allowed the method.
    // An override that leaves a request calls the library's own (the base
    // class's). Exceptions are answered 500 and logged by the binding.
    virtual RouteResult OnGet(const ServerRequest& request, ServerReply& reply);
    virtual RouteResult OnPost(const ServerRequest& request, ServerReply& reply);
    virtual RouteResult OnDelete(const ServerRequest& request, ServerReply& reply);

protected:
    // The object's callback, then its container's; false at the first refusal.
    bool RunPreUpdate(const ara::rest::ogm::Object& body, ServerReply& reply);
    bool RunPreGet(ServerReply& reply);
    bool RunPreRemove(ServerReply& reply);
    std::shared_ptr<ServerXObject> GetServerParent() const;
    // The answer to a refused request unless a callback has answered: the
    // status a callback set (400 and above), else 409.
    static void CompleteRefusal(ServerReply& reply);
    // Runs the callbacks that follow a change the model has kept: an exception
    // there is logged at error level and goes no further, so that the client
    // is answered with the change it made.
    void RunAfterCommit(const char* callbacks, const std::function<void()>& run) const;

    // A POST body as sent, and its fields without "id" and "uri" (set by the
    // library) and without "name", which is handed over on its own.
    struct PostBody {
        std::shared_ptr<ara::rest::ogm::Object> body;
        ara::rest::ogm::Object fields;
        std::optional<std::string> name;
    };
    // Nothing once the request has been answered: 415 for a Content-Type no
    // serializer reads, 400 for an unreadable body or a "name" that is not a
    // string.
    static std::optional<PostBody> ReadPostBody(const ServerRequest& request, ServerReply& reply);

private:
    // An event stream on the object passes its pre-get callbacks too.
    friend class detail::RequestRouter;

    template <class Callback, class... Args>
    bool RunChain(Callback (ServerXObject::*getter)() const, Args&... args);

    mutable std::mutex m_callbackMutex;
    PreRequestCallback m_preAdd;
    PreRequestCallback m_preUpdate;
    PreAccessCallback m_preGet;
    PreAccessCallback m_preRemove;
};

}  // namespace zorn
