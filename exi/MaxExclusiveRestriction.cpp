/*
 * Rejects numbers from the limit upwards: with value 10, 9 passes and 10 fails; strings pass.
 */
#include "exi/MaxExclusiveRestriction.h"

namespace pnc::pnc_common {

bool MaxExclusiveRestriction::is_value_valid(const std::string&) const { return true; }

bool MaxExclusiveRestriction::is_value_valid(std::uint32_t number) const { return number < value; }

}  // namespace pnc::pnc_common
