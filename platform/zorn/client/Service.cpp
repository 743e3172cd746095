/*
 * Keeps the resources in the child list that LockResources locks, so a caller can hold it steady
 * over several of these calls.
 */
#include "platform/zorn/client/Service.h"

namespace zorn {

Service::Service(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : XObject(std::move(client), uuid, std::move(uri), std::move(name)) {}

bool Service::Add(std::shared_ptr<Resource> resource) { return AttachChild(resource); }

std::vector<std::shared_ptr<Resource>> Service::GetResources() const {
    return GetChildrenOf<Resource>();
}

void Service::ClearResources() { Children().Clear(); }

}  // namespace zorn
