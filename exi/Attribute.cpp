/*
 * Fills an attribute once, moving the name in and storing the type pointer unowned.
 */
#include "exi/Attribute.h"

#include <utility>

namespace pnc::pnc_common {

Attribute::Attribute(std::uint32_t id, std::string name, const ElementType* type, bool required)
    : id(id), name(std::move(name)), type(type), required(required) {}

}  // namespace pnc::pnc_common
