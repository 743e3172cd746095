#pragma once

#include <mutex>
#include <string>

#include "platform/zorn/server/ServerXObject.h"

namespace zorn {

// An element of a served resource, served at its URI.
//
// A client's update (POST with a body of fields) runs as a transaction:
// the pre-update callbacks see the stored values; field writes the program
// makes on the request's thread meanwhile go into the update and win over the
// body at commit; an "id" or "uri" in the body never changes the element's
// identity, a string "name" renames it; the post-update callbacks run after
// the commit (one that throws is logged; the update stays and is answered).
// Updates of one element run one at a time.
class ServerElement : public ServerXObject {
public:
    ServerElement(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    // The element in the accepted format, after the pre-get callbacks.
    RouteResult OnGet(const ServerRequest& request, ServerReply& reply) override;
    // The update transaction; answers the element as it is afterwards.
    RouteResult OnPost(const ServerRequest& request, ServerReply& reply) override;
    // Removal from its resource after the pre-remove callbacks; 204, also when
    // a post-remove callback throws (it is logged).
    RouteResult OnDelete(const ServerRequest& request, ServerReply& reply) override;

private:
    // Creation fills a new element before it is added.
    friend class ServerResource;

    std::mutex m_updateMutex;
};

}  // namespace zorn
