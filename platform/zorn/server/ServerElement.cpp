/*
 * Answers a client's GET, POST and DELETE on one element. Each method first asks the pre callbacks
 * of the element and its parent, and a refusal ends in CompleteRefusal. An update then commits its
 * fields under m_updateMutex, and renaming, events and post callbacks follow once the mutex is
 * free. A removal goes through the parent resource, which owns the list.
 */
#include "platform/zorn/server/ServerElement.h"

#include <algorithm>
#include <optional>

#include "platform/zorn/server/ServerResource.h"
#include "platform/zorn/server/routing/Codec.h"

namespace zorn {

using ara::rest::ogm::Object;

ServerElement::ServerElement(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : ServerXObject(uuid, std::move(uri), std::move(name)) {}

RouteResult ServerElement::OnGet(const ServerRequest& request, ServerReply& reply) {
    if (!RunPreGet(reply)) {
        CompleteRefusal(reply);
        return RouteResult::kHandled;
    }
    detail::Codec::SendObject(request, reply, ToOGM(), 200);
    return RouteResult::kHandled;
}

RouteResult ServerElement::OnPost(const ServerRequest& request, ServerReply& reply) {
    auto post = ReadPostBody(request, reply);
    if (!post) {
        return RouteResult::kHandled;
    }
    const Object& body = *post->body;
    const Object& fields = post->fields;
    const std::optional<std::string>& name = post->name;

    // Taken after the body was read, so a bad body never opens a transaction.
    std::unique_lock<std::mutex> updateLock(m_updateMutex);
    const auto transaction = BeginTransaction();
    CommitResult result;
    try {
        // The callbacks get the whole body, with "id", "uri" and "name"; the commit below gets
        // only the stripped fields.
        bool accepted = RunPreUpdate(body, reply);
        if (accepted) {
            const auto preCommit = GetPreTransactionCommitCallback();
            accepted = !preCommit || preCommit(transaction);
        }
        if (!accepted) {
            // The abort comes before the unlock, so the next update does not meet this
            // transaction.
            AbortTransaction();
            updateLock.unlock();
            CompleteRefusal(reply);
            return RouteResult::kHandled;
        }
        result = CommitTransaction(fields);
    } catch (...) {
        AbortTransaction();
        throw;
    }
    // The callbacks below run without the mutex, so the answer may already show a later update.
    updateLock.unlock();

    if (name) {
        SetName(*name);
    }
    if (!result.changed.empty()) {
        Publish(ChangeObserver::Change::kUpdated);
    }
    // Joins both lists without duplicates: changed {a, b} and forced {b, c} give {a, b, c}. Forced
    // names alone reach the property callbacks but cause no Publish here.
    std::vector<std::string> touched = result.changed;
    for (const auto& forced : result.forced) {
        if (std::find(touched.begin(), touched.end(), forced) == touched.end()) {
            touched.push_back(forced);
        }
    }
    // Both steps share one guard: if a property callback throws, the post-update callbacks are
    // skipped.
    RunAfterCommit("post-update", [&] {
        RunPostPropertyChange(touched);
        const auto parent = GetParent();
        RunPostCallbacks(PostEvent::kUpdate, shared_from_this(), parent.get());
    });
    detail::Codec::SendObject(request, reply, ToOGM(), 200);
    return RouteResult::kHandled;
}

RouteResult ServerElement::OnDelete(const ServerRequest& /*request*/, ServerReply& reply) {
    if (!RunPreRemove(reply)) {
        CompleteRefusal(reply);
        return RouteResult::kHandled;
    }
    const auto resource = std::dynamic_pointer_cast<ServerResource>(GetParent());
    // Of two concurrent DELETEs both may pass the pre-remove callbacks, but the one that finds the
    // element gone gets 404.
    if (!resource ||
        !resource->RemoveForClient(std::static_pointer_cast<ServerElement>(shared_from_this()))) {
        reply.SendError("Not Found", 404);
        return RouteResult::kHandled;
    }
    reply.GetHeader().SetStatus(204);
    reply.Send("");
    return RouteResult::kHandled;
}

}  // namespace zorn
