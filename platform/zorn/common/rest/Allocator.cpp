/*
 * Hands every caller the same heap allocator, built on first use.
 */
#include "platform/zorn/common/rest/Allocator.h"

namespace ara::rest {

Allocator* GetDefaultAllocator() {
    static Allocator allocator(std::pmr::new_delete_resource());
    return &allocator;
}

}  // namespace ara::rest
