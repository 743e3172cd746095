#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/client/Resource.h"
#include "platform/zorn/client/XObject.h"

namespace zorn {

// The client's copy of a consumed service; the program adds the resources it
// uses.
class Service : public XObject {
public:
    Service(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    // False (nothing changes) for a resource that is there already or has its
    // URI.
    bool Add(std::shared_ptr<Resource> resource);
    std::vector<std::shared_ptr<Resource>> GetResources() const;
    // Holds the resource list for a series of calls on this thread (the
    // list's own operations work under it).
    std::unique_lock<std::recursive_mutex> LockResources() { return Children().Lock(); }
    // Empties the resource list.
    void ClearResources();
};

}  // namespace zorn
