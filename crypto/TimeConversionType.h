#pragma once

#include <cstdint>

namespace pnc::pnc_time_conversion {

// How a time point is broken down: E_TIME_UTC in UTC, any other value in the
// device's local time zone.
enum TIME_CONVERSION_TYPE : std::uint8_t {
    E_TIME_LOCAL = 1,
    E_TIME_UTC = 2,
};

}  // namespace pnc::pnc_time_conversion
