#pragma once

#include <cstdint>

namespace rin::com::someip {

// Names one running service search, for StopFindService.
struct Find_service_handle {
    std::uint64_t id = 0;
};

}  // namespace rin::com::someip
