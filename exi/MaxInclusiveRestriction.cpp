/*
 * Rejects numbers above the limit: with value 10, 10 passes and 11 fails; strings pass.
 */
#include "exi/MaxInclusiveRestriction.h"

namespace pnc::pnc_common {

bool MaxInclusiveRestriction::is_value_valid(const std::string&) const { return true; }

bool MaxInclusiveRestriction::is_value_valid(std::uint32_t number) const { return number <= value; }

}  // namespace pnc::pnc_common
