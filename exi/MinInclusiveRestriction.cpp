/*
 * Rejects numbers below the limit: with value 10, 10 passes and 9 fails; strings pass.
 */
#include "exi/MinInclusiveRestriction.h"

namespace pnc::pnc_common {

bool MinInclusiveRestriction::is_value_valid(const std::string&) const { return true; }

bool MinInclusiveRestriction::is_value_valid(std::uint32_t number) const { return number >= value; }

}  // namespace pnc::pnc_common
