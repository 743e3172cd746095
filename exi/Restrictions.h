#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exi/Restriction.h"

namespace pnc::pnc_common {

class ElementType;

// The restrictions of one type: its base type's (checked first, through the
// whole base chain) and then its own, in order.
class Restrictions {
public:
    using List = std::vector<std::unique_ptr<const Restriction>>;

    Restrictions() = default;
    explicit Restrictions(List restrictions);
    // `base` belongs to the grammar and must outlive this object.
    Restrictions(const ElementType* base, List restrictions);

    // Throw RestrictionsException "Invalid value" at the first restriction the
    // value breaks; later ones are not asked.
    void is_value_valid(const std::string& text) const;
    void is_value_valid(std::uint32_t number) const;

private:
    template <typename Value>
    void check(const Value& value) const;

    const ElementType* base = nullptr;
    List m_restrictions;
};

}  // namespace pnc::pnc_common
