#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The kinds of vehicle information that the common info dispatcher hands out,
// with the payload each carries in its boost::any:
//   E_CIDT_AuthenticTime:       std::tuple of six std::uint32_t (year, month 1-12, day, hour, minute, second)
//   E_CIDT_VIN:                 std::string
//   E_CIDT_ImmobilizerIsLocked: int (0 or 1)
//   E_CIDT_PrivacyMode:         bool
enum class COMMON_INFO_DATA_TYPE_DISPATCHER : std::uint8_t {
    E_CIDT_AuthenticTime = 1,
    E_CIDT_VIN = 2,
    E_CIDT_ImmobilizerIsLocked = 3,
    E_CIDT_PrivacyMode = 4,
};

}  // namespace pnc::pnc_utilities
