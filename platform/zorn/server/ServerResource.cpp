/*
 * Manages the elements of a resource for the program and for clients. Both ways share the attach
 * and detach steps and differ in the callbacks: the program's Add and Remove let an exception of a
 * post callback through, while a client's request logs it and keeps its answer. A client's POST
 * builds the element completely and has it approved before it joins the list.
 */
#include "platform/zorn/server/ServerResource.h"

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/server/routing/Codec.h"
#include "platform/zorn/server/routing/Representation.h"
#include "platform/zorn/server/routing/ServiceDescription.h"

namespace zorn {

using ara::rest::ogm::Object;

ServerResource::ServerResource(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : ServerXObject(uuid, std::move(uri), std::move(name)) {}

bool ServerResource::Add(std::shared_ptr<ServerElement> element) {
    if (!Attach(element)) {
        return false;
    }
    // The element is already in the list here and stays there if a callback throws.
    RunPostCallbacks(PostEvent::kAdd, element, this);
    return true;
}

bool ServerResource::Remove(const ara::rest::Uuid& uuid) {
    const auto removed = DetachChild(uuid);
    if (!removed) {
        return false;
    }
    RunPostCallbacks(PostEvent::kRemove, removed, this);
    return true;
}

bool ServerResource::Attach(const std::shared_ptr<ServerElement>& element) {
    if (!AttachChild(element)) {
        return false;
    }
    // Published only after attaching, so a refused element is never announced.
    element->Publish(ChangeObserver::Change::kAdded);
    return true;
}

bool ServerResource::RemoveForClient(const std::shared_ptr<ServerElement>& element) {
    if (!DetachChild(element->GetUuid())) {
        return false;
    }
    RunAfterCommit("post-remove", [&] { RunPostCallbacks(PostEvent::kRemove, element, this); });
    return true;
}

std::vector<std::shared_ptr<ServerElement>> ServerResource::GetElements() const {
    return GetChildrenOf<ServerElement>();
}

std::shared_ptr<ServerElement> ServerResource::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                           std::string name) {
    return std::make_shared<ServerElement>(uuid, uri, std::move(name));
}

RouteResult ServerResource::OnGet(const ServerRequest& request, ServerReply& reply) {
    if (!RunPreGet(reply)) {
        CompleteRefusal(reply);
        return RouteResult::kHandled;
    }
    // Holds one pair for each value of a described parameter: with "a" described, "?a=1&a=2&b=3"
    // gives (a, 1) and (a, 2), and "b" is ignored.
    detail::Representation::Filter filter;
    for (const auto& name : detail::ServiceDescription(*this).ResourceQueryParameters()) {
        const auto [first, last] = request.GetQuery().equal_range(name);
        for (auto parameter = first; parameter != last; ++parameter) {
            filter.emplace_back(parameter->first, parameter->second);
        }
    }
    detail::Codec::SendObject(request, reply, detail::Representation::Resource(*this, filter), 200);
    return RouteResult::kHandled;
}

RouteResult ServerResource::OnPost(const ServerRequest& request, ServerReply& reply) {
    auto post = ReadPostBody(request, reply);
    if (!post) {
        return RouteResult::kHandled;
    }
    const Object& body = *post->body;
    const Object& fields = post->fields;
    std::string name = post->name.value_or(detail::ServiceDescription(*this).ElementModelName());
    // Reached by an empty "name" in the body as well as by an empty model name; the element then
    // takes the resource's name.
    if (name.empty()) {
        name = GetName();
    }

    // Held until the answer is made. The mutex is not recursive, so a pre-add or post-add callback
    // must not create an element by POST on this same resource and wait for it.
    std::lock_guard<std::mutex> creation(m_creationMutex);
    const auto uuid = ara::rest::Uuid::MakeV4();
    const auto uri = ara::rest::Uri::Builder(GetUri().GetPath() + "/" + uuid.ToString()).ToUri();
    const auto element = MakeElement(uuid, uri, name);
    // An override of MakeElement may return null.
    if (!element) {
        detail::LibraryLogger().LogError() << "MakeElement of " << GetUri().ToString() << " made no element";
        reply.SendError("Internal Server Error", 500);
        return RouteResult::kHandled;
    }
    // The fields go in before the pre-add callbacks, so these see the element filled.
    element->MergeFields(fields);
    // The element is not attached yet, so the two levels are named here instead of being found
    // through its parent as in RunChain. The first refusal ends the loop, and the element is
    // dropped without an event.
    for (const ServerXObject* level :
         {static_cast<const ServerXObject*>(element.get()), static_cast<const ServerXObject*>(this)}) {
        const auto callback = level->GetPreAddCallback();
        if (callback && !callback(element, body, reply)) {
            CompleteRefusal(reply);
            return RouteResult::kHandled;
        }
    }
    // Can fail when an override of MakeElement returns an element that is listed already or picks
    // its own Uuid or URI.
    if (!Attach(element)) {
        reply.SendError("Conflict: the element exists already", 409);
        return RouteResult::kHandled;
    }
    RunAfterCommit("post-add", [&] { RunPostCallbacks(PostEvent::kAdd, element, this); });
    // Set before SendObject, which completes the answer.
    reply.GetHeader().SetField("Location", element->GetUri().ToString());
    detail::Codec::SendObject(request, reply, element->ToOGM(), 201);
    return RouteResult::kHandled;
}

}  // namespace zorn
