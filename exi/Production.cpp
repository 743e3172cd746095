/*
 * Stores an event's index and kind without checking that they fit together.
 */
#include "exi/Production.h"

namespace pnc::pnc_common {

Production::Production(std::uint32_t index, ProductionType type) : index(index), type(type) {}

}  // namespace pnc::pnc_common
