/*
 * Rejects strings shorter than the limit: with value 8, 8 bytes pass and 7 fail; numbers pass.
 */
#include "exi/MinLengthRestriction.h"

namespace pnc::pnc_common {

bool MinLengthRestriction::is_value_valid(const std::string& text) const { return text.size() >= value; }

bool MinLengthRestriction::is_value_valid(std::uint32_t) const { return true; }

}  // namespace pnc::pnc_common
