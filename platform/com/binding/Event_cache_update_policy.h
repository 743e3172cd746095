#pragma once

#include <cstdint>

namespace rin::com::cpp_binding {

// How a proxy event's Update fills its sample cache.
enum class Event_cache_update_policy : std::uint8_t {
    // Older cached samples stay; of all samples, the newest up to the cache size remain.
    last_n = 0,
    // The cache holds only the newest samples received since the previous update.
    newest_n = 1,
};

}  // namespace rin::com::cpp_binding
