#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// The status handed to a DTC event; every value other than DTC_FAILED is
// reported as passed.
enum class DTC_STATUS : std::uint8_t {
    DTC_PASSED = 0,
    DTC_FAILED = 1,
};

}  // namespace pnc::pnc_diag_utilities
