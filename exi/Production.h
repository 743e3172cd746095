#pragma once

#include <cstdint>

#include "exi/ProductionType.h"

namespace pnc::pnc_common {

// One possible event of a grammar node. `index` is the attribute's position in
// the type's attribute list (AT), the child's element index (SE), else 0xFFFFFFFF.
class Production {
public:
    Production() = default;
    Production(std::uint32_t index, ProductionType type);

    std::uint32_t get_index() const { return index; }
    ProductionType get_type() const { return type; }

private:
    std::uint32_t index = 0xFFFFFFFF;
    ProductionType type = ProductionType::UNDECL;
};

}  // namespace pnc::pnc_common
