/*
 * Runs a value through the base type and then the type's own list, ending at the first failure
 * with an exception. Both public overloads share one template, and its Value type selects the
 * string or the number form of each restriction.
 */
#include "exi/Restrictions.h"

#include <utility>

#include "exi/ElementType.h"
#include "exi/RestrictionsException.h"

namespace pnc::pnc_common {

Restrictions::Restrictions(List restrictions) : m_restrictions(std::move(restrictions)) {}

Restrictions::Restrictions(const ElementType* base, List restrictions)
    : base(base), m_restrictions(std::move(restrictions)) {}

void Restrictions::is_value_valid(const std::string& text) const { check(text); }

void Restrictions::is_value_valid(std::uint32_t number) const { check(number); }

template <typename Value>
void Restrictions::check(const Value& value) const {
    // Without a base only the own list counts; a default-constructed object accepts every value.
    if (base != nullptr) {
        base->validate_value(value);
    }
    for (const auto& restriction : m_restrictions) {
        if (!restriction->is_value_valid(value)) {
            throw RestrictionsException("Invalid value");
        }
    }
}

}  // namespace pnc::pnc_common
