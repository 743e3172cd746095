/*
 * Fills an element declaration from its values, moving the name in and keeping only a pointer to
 * the type.
 */
#include "exi/Element.h"

#include <utility>

namespace pnc::pnc_common {

Element::Element(std::uint32_t min_occurs, std::uint32_t max_occurs, std::uint32_t index, const ElementType* type,
                 std::string name)
    : min_occurs(min_occurs), max_occurs(max_occurs), index(index), type(type), name(std::move(name)) {}

}  // namespace pnc::pnc_common
