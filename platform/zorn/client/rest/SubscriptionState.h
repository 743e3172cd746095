#pragma once

#include <cstdint>

namespace ara::rest {

enum class SubscriptionState : std::uint8_t {
    // Events flow.
    kSubscribed = 0,
    // Ended for good: cancelled locally, or the server removed the object.
    kCanceled = 1,
    // Kept for the platform's enumeration; the HTTP binding reports a loss as
    // kInvalid and the restored stream as kSubscribed, never this.
    kResubscribe = 2,
    // No connection (server unreachable or lost); the library keeps trying.
    kInvalid = 3,
};

}  // namespace ara::rest
