#pragma once

#include <cstdint>

namespace ara::rest {

// How a subscriber wants to hear of changes. The HTTP binding pushes every
// change as it happens, whatever the policy; the policy and the interval are
// kept with the subscription.
enum class EventPolicy : std::uint32_t {
    kUndefined = 0,
    kTriggered = 1,
    kPeriodic = 2,
    kTriggeredAndPeriodic = 3,
};

}  // namespace ara::rest
