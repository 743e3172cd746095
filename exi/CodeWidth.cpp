#include "exi/CodeWidth.h"

namespace pnc::pnc_common {

std::uint32_t code_width(std::uint64_t choices) {
    // Integer form of ceil(log2(choices)); exact where a double could round.
    std::uint32_t width = 0;
    while (width < 64 && (std::uint64_t{1} << width) < choices) {
        ++width;
    }
    return width;
}

}  // namespace pnc::pnc_common
