#pragma once

#include <cstdint>

namespace pnc::pnc_common {

// One event code as it goes into the stream: the position of the chosen
// production and the number of bits it takes (0: the code is not written).
struct EventCode {
    std::uint32_t code = 0;
    std::uint32_t bit_count = 0;
};

}  // namespace pnc::pnc_common
