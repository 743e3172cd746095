#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// The status of the vehicle certificate, persisted as one byte.
enum class PNC_VEHICLE_CERTIFICATE_STATUS : std::uint8_t {
    INIT = 0,
    NOT_PRESENT = 1,
    PRESENT = 2,
    REQUEST_NEW = 3,
    DELETED = 4,
    INVALID = 5,
};

}  // namespace pnc::pnc_diag_utilities
