#pragma once

#include <cstdint>

namespace pnc::pnc_common {

// The header of every stream the codec writes and reads: distinguishing bits
// 10, no options, format version 1.
constexpr std::uint8_t kExiHeader = 0x80;

}  // namespace pnc::pnc_common
