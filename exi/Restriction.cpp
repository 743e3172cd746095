/*
 * Stores the limit the derived checks compare with, fixed from construction on.
 */
#include "exi/Restriction.h"

namespace pnc::pnc_common {

Restriction::Restriction(std::uint32_t value) : value(value) {}

}  // namespace pnc::pnc_common
