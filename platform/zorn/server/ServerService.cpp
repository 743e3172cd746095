/*
 * Serves a service's description and keeps its resources and versions. Resources live in the child
 * list of the base class, versions in a vector of their own under m_versionMutex. Only GET is
 * answered here; the other methods keep the base class's defaults.
 */
#include "platform/zorn/server/ServerService.h"

#include <algorithm>

#include "platform/zorn/server/routing/Codec.h"
#include "platform/zorn/server/routing/Representation.h"

namespace zorn {

ServerService::ServerService(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : ServerXObject(uuid, std::move(uri), std::move(name)) {}

bool ServerService::Add(std::shared_ptr<ServerResource> resource) { return AttachChild(resource); }

std::vector<std::shared_ptr<ServerResource>> ServerService::GetResources() const {
    return GetChildrenOf<ServerResource>();
}

bool ServerService::AddVersion(const std::string& version) {
    // One lock spans the search and the insertion, so two threads adding the same version cannot
    // both succeed.
    std::lock_guard<std::mutex> lock(m_versionMutex);
    if (version.empty() || std::find(m_versions.begin(), m_versions.end(), version) != m_versions.end()) {
        return false;
    }
    m_versions.push_back(version);
    return true;
}

std::vector<std::string> ServerService::GetVersions() const {
    std::lock_guard<std::mutex> lock(m_versionMutex);
    // Returns a copy made under the lock, so the caller can walk it while versions are added.
    return m_versions;
}

RouteResult ServerService::OnGet(const ServerRequest& request, ServerReply& reply) {
    if (!RunPreGet(reply)) {
        CompleteRefusal(reply);
        return RouteResult::kHandled;
    }
    detail::Codec::SendObject(request, reply, detail::Representation::Service(*this), 200);
    return RouteResult::kHandled;
}

}  // namespace zorn
