#pragma once

#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#else
// The sanitizers' allocator interface; GCC ships no header of it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace pnc::test {

// The bytes of the process's live heap allocations, from the sanitizer's
// allocator when one replaces malloc.
inline std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped apart from the arena, and count too.
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace pnc::test
