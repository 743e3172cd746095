#pragma once

#include <cstdint>

namespace rin::com::someip {

// Names one running service search, for StopFindService.
struct Find_service_handle {
    std::uint64_t id = 0;

    bool operator==(const Find_service_handle& other) const { return id == other.id; }
};

}  // namespace rin::com::someip
