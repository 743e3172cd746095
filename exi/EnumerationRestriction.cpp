/*
 * Accepts any text, but a number only below value: 5 admits 0 to 4.
 */
#include "exi/EnumerationRestriction.h"

namespace pnc::pnc_common {

bool EnumerationRestriction::is_value_valid(const std::string&) const { return true; }

bool EnumerationRestriction::is_value_valid(std::uint32_t number) const { return number < value; }

}  // namespace pnc::pnc_common
