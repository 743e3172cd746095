#pragma once

#include <cstdint>
#include <string>

#include "exi/Restriction.h"

namespace pnc::pnc_common {

// A string of exactly `value` bytes.
class LengthRestriction : public Restriction {
public:
    using Restriction::Restriction;

    bool is_value_valid(const std::string& text) const override;
    bool is_value_valid(std::uint32_t number) const override;
};

}  // namespace pnc::pnc_common
