#pragma once

#include <cstdint>

namespace pnc::pnc_common {

// Bits an n-bit code needs to tell `choices` alternatives apart:
// ceil(log2(choices)), and 0 when there is one alternative or none.
std::uint32_t code_width(std::uint64_t choices);

}  // namespace pnc::pnc_common
