/*
 * Keeps shared children in insertion order under one recursive mutex. Adding compares the newcomer
 * with each child held and refuses a match; removal goes by Uuid or by pointer. Readers get a copy
 * of the list, so they iterate without the lock and may still hold children removed meanwhile.
 */
#include "platform/zorn/common/ChildList.h"

#include <algorithm>

#include "platform/zorn/common/BaseXObject.h"

namespace zorn {
namespace {

// Nil Uuids and empty paths identify nothing, so two objects lacking both stay distinct. The query
// is ignored: /a?x=1 and /a?x=2 count as the same object.
bool SameIdentity(const BaseXObject& a, const BaseXObject& b) {
    if (&a == &b) {
        return true;
    }
    if (!a.GetUuid().IsNil() && a.GetUuid() == b.GetUuid()) {
        return true;
    }
    return !a.GetUri().GetPath().empty() && a.GetUri().GetPath() == b.GetUri().GetPath();
}

}  // namespace

bool ChildList::Add(const std::shared_ptr<BaseXObject>& child) {
    if (!child) {
        return false;
    }
    // The search and the push_back share one lock; otherwise two threads could both add the same
    // identity.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool present = std::any_of(m_children.begin(), m_children.end(),
                                     [&](const auto& existing) { return SameIdentity(*existing, *child); });
    if (present) {
        return false;
    }
    m_children.push_back(child);
    return true;
}

std::shared_ptr<BaseXObject> ChildList::Remove(const ara::rest::Uuid& uuid) {
    // Several children may carry the nil Uuid, so it cannot select one.
    if (uuid.IsNil()) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found =
        std::find_if(m_children.begin(), m_children.end(), [&](const auto& child) { return child->GetUuid() == uuid; });
    if (found == m_children.end()) {
        return nullptr;
    }
    // Copied first, because erase invalidates the iterator.
    auto removed = *found;
    m_children.erase(found);
    return removed;
}

// Matches the pointer only: another object with the same Uuid removes nothing.
bool ChildList::Remove(const std::shared_ptr<BaseXObject>& child) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end()) {
        return false;
    }
    m_children.erase(found);
    return true;
}

std::vector<std::shared_ptr<BaseXObject>> ChildList::Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::exchange(m_children, {});
}

std::vector<std::shared_ptr<BaseXObject>> ChildList::GetAll() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_children;
}

std::size_t ChildList::Size() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_children.size();
}

}  // namespace zorn
