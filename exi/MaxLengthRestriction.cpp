/*
 * Rejects strings longer than the limit: with value 8, 8 bytes pass and 9 fail; numbers pass.
 */
#include "exi/MaxLengthRestriction.h"

namespace pnc::pnc_common {

bool MaxLengthRestriction::is_value_valid(const std::string& text) const { return text.size() <= value; }

bool MaxLengthRestriction::is_value_valid(std::uint32_t) const { return true; }

}  // namespace pnc::pnc_common
