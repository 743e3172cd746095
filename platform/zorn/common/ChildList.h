#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/zorn/common/rest/Uuid.h"

namespace zorn {

class BaseXObject;

// The children of a model object (the services of a server, the resources of
// a service, the elements of a resource), in the order they were added. An
// object can be in the list once: a second object with the same non-nil Uuid
// or the same URI path is refused.
class ChildList {
public:
    bool Add(const std::shared_ptr<BaseXObject>& child);
    // The removed child; empty when none has that (non-nil) Uuid.
    std::shared_ptr<BaseXObject> Remove(const ara::rest::Uuid& uuid);
    bool Remove(const std::shared_ptr<BaseXObject>& child);
    // Removes every child and gives them.
    std::vector<std::shared_ptr<BaseXObject>> Clear();
    std::vector<std::shared_ptr<BaseXObject>> GetAll() const;
    // The children that are a Child, in order.
    template <class Child>
    std::vector<std::shared_ptr<Child>> GetAllOf() const {
        std::vector<std::shared_ptr<Child>> children;
        for (const auto& child : GetAll()) {
            if (auto typed = std::dynamic_pointer_cast<Child>(child)) {
                children.push_back(std::move(typed));
            }
        }
        return children;
    }
    std::size_t Size() const;

    // Holds the list for a series of calls on this thread; the lock is
    // re-entrant, so the list's own operations work under it.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }

private:
    mutable std::recursive_mutex m_mutex;
    std::vector<std::shared_ptr<BaseXObject>> m_children;
};

}  // namespace zorn
