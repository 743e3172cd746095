#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/server/ServerElement.h"
#include "platform/zorn/server/ServerXObject.h"

namespace zorn {

// A served resource: a list of elements, each served at its URI.
class ServerResource : public ServerXObject {
public:
    ServerResource(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    // Adds the element and runs the post-add callbacks (element, then
    // resource), also when the program adds it; subscribers hear of it.
    // False (nothing changes) for an element that is there already or has the
    // Uuid or URI of one that is.
    bool Add(std::shared_ptr<ServerElement> element);
    // Removes the element with the Uuid and runs the post-remove callbacks;
    // false when there is none.
    bool Remove(const ara::rest::Uuid& uuid);
    // In the order they were added.
    std::vector<std::shared_ptr<ServerElement>> GetElements() const;

    // The element factory of a client's POST on the resource; the library
    // passes a new random Uuid, the URI resource path + "/" + Uuid text, and
    // the body's "name" (else the description's element model name). The
    // default makes a plain ServerElement.
    virtual std::shared_ptr<ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                       std::string name);

    // The resource with its elements ("elements"), after the pre-get callback;
    // query parameters that the description names as GET parameters filter the
    // elements by the text of that field.
    RouteResult OnGet(const ServerRequest& request, ServerReply& reply) override;
    // Creation: make the element, apply the body, run the pre-add callbacks
    // (element, then resource) with the new element, add it (post-add), answer
    // 201 with the element and its "Location". Creations on one resource run
    // one at a time, from the pre-add callbacks to the post-add callbacks.
    // The element is kept once added: a post-add callback that throws is
    // logged and the answer is still 201.
    RouteResult OnPost(const ServerRequest& request, ServerReply& reply) override;

private:
    // A client's DELETE: the removal is kept whatever the post-remove
    // callbacks do.
    friend class ServerElement;

    // Adds the element and tells subscribers, without the post-add callbacks.
    bool Attach(const std::shared_ptr<ServerElement>& element);
    bool RemoveForClient(const std::shared_ptr<ServerElement>& element);

    std::mutex m_creationMutex;
};

}  // namespace zorn
