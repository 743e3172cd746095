/*
 * Rejects strings of any other size: with value 8, both 7 and 9 bytes fail; numbers pass.
 */
#include "exi/LengthRestriction.h"

namespace pnc::pnc_common {

bool LengthRestriction::is_value_valid(const std::string& text) const { return text.size() == value; }

bool LengthRestriction::is_value_valid(std::uint32_t) const { return true; }

}  // namespace pnc::pnc_common
