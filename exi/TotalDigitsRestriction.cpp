/*
 * Limits a number by its count of decimal digits and accepts every text.
 */
#include "exi/TotalDigitsRestriction.h"

#include <cmath>

namespace pnc::pnc_common {

bool TotalDigitsRestriction::is_value_valid(const std::string&) const { return true; }

bool TotalDigitsRestriction::is_value_valid(std::uint32_t number) const {
    if (number == 0) {
        return value >= 1;
    }
    // The whole part of the logarithm plus one: 250 gives 2.39, so 3.
    const auto digits = static_cast<std::uint32_t>(std::log10(static_cast<float>(number))) + 1u;
    return value >= digits;
}

}  // namespace pnc::pnc_common
