#pragma once

#include <memory>
#include <memory_resource>
#include <utility>

#include "platform/zorn/common/rest/LogicException.h"

namespace ara::rest {

// Where the objects of the REST model get their memory.
class Allocator {
public:
    explicit Allocator(std::pmr::memory_resource* resource) : m_resource(resource) {}
    std::pmr::memory_resource* GetResource() const { return m_resource; }

private:
    std::pmr::memory_resource* m_resource;
};

// The process's allocator (ordinary heap memory); never null.
Allocator* GetDefaultAllocator();

// A shared object of type T made with the allocator; throws LogicException
// "Allocator cannot be null" without one.
template <class T, class... Args>
std::shared_ptr<T> MakeSharedPointer(Allocator* allocator, Args&&... args) {
    if (allocator == nullptr) {
        throw LogicException("Allocator cannot be null");
    }
    return std::allocate_shared<T>(std::pmr::polymorphic_allocator<T>(allocator->GetResource()),
                                   std::forward<Args>(args)...);
}

}  // namespace ara::rest
