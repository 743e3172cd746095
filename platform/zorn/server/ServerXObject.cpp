/*
 * Gives served objects their shared request steps: default handlers, pre callbacks, refusal
 * answers, guarded post callbacks and the reading of POST bodies. A derived handler runs the pre
 * callbacks first, calls CompleteRefusal if one says no, and otherwise makes its change and passes
 * the post callbacks to RunAfterCommit. The callbacks are guarded by m_callbackMutex and are
 * called outside it.
 */
#include "platform/zorn/server/ServerXObject.h"

#include <stdexcept>

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/server/routing/Codec.h"

namespace zorn {

ServerXObject::ServerXObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : BaseXObject(uuid, std::move(uri), std::move(name)) {}

// Defines a setter and a getter for one callback. The getter returns a copy, so the callback runs
// without the mutex and may itself set callbacks; a replaced one may still be running on another
// thread.
#define ZORN_PRE_CALLBACK_ACCESSORS(Name, Type, member)              \
    void ServerXObject::Set##Name##Callback(Type callback) {         \
        std::lock_guard<std::mutex> lock(m_callbackMutex);           \
        member = std::move(callback);                                \
    }                                                                \
    ServerXObject::Type ServerXObject::Get##Name##Callback() const { \
        std::lock_guard<std::mutex> lock(m_callbackMutex);           \
        return member;                                               \
    }

ZORN_PRE_CALLBACK_ACCESSORS(PreAdd, PreRequestCallback, m_preAdd)
ZORN_PRE_CALLBACK_ACCESSORS(PreUpdate, PreRequestCallback, m_preUpdate)
ZORN_PRE_CALLBACK_ACCESSORS(PreGet, PreAccessCallback, m_preGet)
ZORN_PRE_CALLBACK_ACCESSORS(PreRemove, PreAccessCallback, m_preRemove)

#undef ZORN_PRE_CALLBACK_ACCESSORS

RouteResult ServerXObject::OnGet(const ServerRequest& /*request*/, ServerReply& /*reply*/) {
    // The default for types that do not override the method; the client then gets 405.
    return RouteResult::kNotHandled;
}

RouteResult ServerXObject::OnPost(const ServerRequest& /*request*/, ServerReply& /*reply*/) {
    return RouteResult::kNotHandled;
}

RouteResult ServerXObject::OnDelete(const ServerRequest& /*request*/, ServerReply& /*reply*/) {
    return RouteResult::kNotHandled;
}

std::shared_ptr<ServerXObject> ServerXObject::GetServerParent() const {
    // Null without a parent, and also when the parent is not a served object.
    return std::dynamic_pointer_cast<ServerXObject>(GetParent());
}

// Asks the object's own callback, then its direct parent's, and stops at the first that returns
// false. Levels further up are not asked, and a missing callback counts as consent. The arguments
// go by reference, so both levels work on the same reply.
template <class Callback, class... Args>
bool ServerXObject::RunChain(Callback (ServerXObject::*getter)() const, Args&... args) {
    const auto self = shared_from_this();
    // Held for the whole loop, since `level` is only a plain pointer to the parent.
    const auto parent = GetServerParent();
    for (const ServerXObject* level :
         {static_cast<const ServerXObject*>(this), static_cast<const ServerXObject*>(parent.get())}) {
        if (level == nullptr) {
            continue;
        }
        const auto callback = (level->*getter)();
        // The parent's callback also gets `self`, the object the request is for, not the parent.
        if (callback && !callback(self, args...)) {
            return false;
        }
    }
    return true;
}

bool ServerXObject::RunPreUpdate(const ara::rest::ogm::Object& body, ServerReply& reply) {
    return RunChain(&ServerXObject::GetPreUpdateCallback, body, reply);
}

bool ServerXObject::RunPreGet(ServerReply& reply) { return RunChain(&ServerXObject::GetPreGetCallback, reply); }

bool ServerXObject::RunPreRemove(ServerReply& reply) { return RunChain(&ServerXObject::GetPreRemoveCallback, reply); }

// Makes sure that a refused request has an answer. One the callback sent stays; otherwise the
// status it set decides: 403 and 422 are kept, while 0 or 200 becomes 409.
void ServerXObject::CompleteRefusal(ServerReply& reply) {
    if (reply.IsSent()) {
        return;
    }
    const int status = reply.GetHeader().GetStatus();
    if (status == 403) {
        reply.SendError("Forbidden", 403);
    } else if (status >= 400) {
        reply.SendError("Request refused", status);
    } else {
        reply.SendError("Conflict: request refused", 409);
    }
}

// Runs callbacks for a change that is already made, so no exception may turn the client's answer
// into a failure.
void ServerXObject::RunAfterCommit(const char* callbacks, const std::function<void()>& run) const {
    try {
        run();
    } catch (const std::exception& error) {
        detail::LibraryLogger().LogError() << GetUri().ToString() << ": a " << callbacks
                                           << " callback failed, the change is kept: " << error.what();
    } catch (...) {
        detail::LibraryLogger().LogError() << GetUri().ToString() << ": a " << callbacks
                                           << " callback failed with an unknown exception, the change is kept";
    }
}

// Returns nothing only after an error was sent, so the caller just has to stop. An exception of
// another kind passes through to the caller.
std::optional<ServerXObject::PostBody> ServerXObject::ReadPostBody(const ServerRequest& request, ServerReply& reply) {
    PostBody post;
    try {
        post.body = detail::Codec::ReadObject(request);
    } catch (const detail::Codec::UnsupportedMediaType& error) {
        reply.SendError(std::string("Unsupported Media Type: ") + error.what(), 415);
        return std::nullopt;
    } catch (const std::invalid_argument& error) {
        reply.SendError(std::string("Bad Request: ") + error.what(), 400);
        return std::nullopt;
    }
    // Works on a copy, as the pre callbacks get the body unstripped. From {"id": "7", "name": "x",
    // "speed": 3} the fields keep only "speed", and post.name becomes "x".
    post.fields = *post.body;
    post.fields.Remove("id");
    post.fields.Remove("uri");
    if (const auto* field = post.fields.GetField("name")) {
        const auto* text = ara::rest::ogm::Cast<ara::rest::ogm::String>(&field->GetValue());
        if (text == nullptr) {
            reply.SendError("Bad Request: \"name\" must be a string", 400);
            return std::nullopt;
        }
        // The text is copied out before Remove, because `text` points into the field that is
        // removed.
        post.name = text->GetValue();
        post.fields.Remove("name");
    }
    return post;
}

}  // namespace zorn
