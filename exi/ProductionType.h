#pragma once

#include <cstdint>

namespace pnc::pnc_common {

// EXI event kinds a grammar node can offer.
enum class ProductionType : std::uint32_t {
    AT = 0,      // an attribute
    CH = 1,      // character content
    SE = 2,      // start of a child element
    EE = 3,      // end of the element
    UNDECL = 4,  // stands for every undeclared event: counted in the code width, never taken
};

}  // namespace pnc::pnc_common
