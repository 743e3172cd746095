#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// What a reporter says of a failure cause. Other values pass through
// unchanged: they are kept as the cause's flag but neither count nor report.
enum class ERROR_STATUS : std::uint8_t {
    ERROR_NOT_ACTIVE = 0,
    ERROR_ACTIVE = 1,
};

}  // namespace pnc::pnc_diag_utilities
