#pragma once

#include <cstdint>
#include <string>

#include "exi/Restriction.h"

namespace pnc::pnc_common {

// A number of at most `value` decimal digits. The digit count comes from a
// single-precision logarithm, so above 2^24 a number just below a power of ten
// may count one digit more (99,999,999 counts 9).
class TotalDigitsRestriction : public Restriction {
public:
    using Restriction::Restriction;

    bool is_value_valid(const std::string& text) const override;
    bool is_value_valid(std::uint32_t number) const override;
};

}  // namespace pnc::pnc_common
