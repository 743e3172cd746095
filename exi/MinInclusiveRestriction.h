#pragma once

#include <cstdint>
#include <string>

#include "exi/Restriction.h"

namespace pnc::pnc_common {

// A number of at least `value`.
class MinInclusiveRestriction : public Restriction {
public:
    using Restriction::Restriction;

    bool is_value_valid(const std::string& text) const override;
    bool is_value_valid(std::uint32_t number) const override;
};

}  // namespace pnc::pnc_common
