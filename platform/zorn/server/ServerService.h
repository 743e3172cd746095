#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/server/ServerResource.h"
#include "platform/zorn/server/ServerXObject.h"

namespace zorn {

// A served service: its resources and the versions it is offered in.
class ServerService : public ServerXObject {
public:
    ServerService(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    // False (nothing changes) for a resource that is there already or has its
    // URI.
    bool Add(std::shared_ptr<ServerResource> resource);
    std::vector<std::shared_ptr<ServerResource>> GetResources() const;
    // False for an empty or known version.
    bool AddVersion(const std::string& version);
    std::vector<std::string> GetVersions() const;

    // The service with its versions and resources.
    RouteResult OnGet(const ServerRequest& request, ServerReply& reply) override;

private:
    mutable std::mutex m_versionMutex;
    std::vector<std::string> m_versions;
};

}  // namespace zorn
