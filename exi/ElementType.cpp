/*
 * Moves a builder's record into a type, splitting the flags word into separate booleans, and then
 * answers lookups and value checks on it. Checks are passed to the restrictions object, and a type
 * without one accepts every value.
 */
#include "exi/ElementType.h"

#include <utility>

#include "exi/ValueReaderException.h"

namespace pnc::pnc_common {

// A flags word of 5 sets is_simple and is_abstract (1 + 4) and leaves the other two false.
ElementType::ElementType(configElement&& config)
    : CH(config.CH),
      restrictions(std::move(config.restrictions)),
      attributes(std::move(config.attributes)),
      elements(std::move(config.elements)),
      namespace_ref(config.namespace_ref),
      enumeration(std::move(config.enumeration)),
      is_simple((config.flags & kSimple) != 0),
      is_mixed((config.flags & kMixed) != 0),
      is_abstract((config.flags & kAbstract) != 0),
      is_ambiguous_qname((config.flags & kAmbiguousQname) != 0),
      name(std::move(config.name)) {}

std::string ElementType::get_enum_value(std::uint32_t index) const {
    if (index >= enumeration.size()) {
        throw ValueReaderException("ElementType::get_enum_value FAILED");
    }
    return enumeration[index];
}

std::vector<Element> ElementType::get_elements_copy() const {
    std::vector<Element> copies;
    copies.reserve(elements.size());
    for (const Element* element : elements) {
        // A null reference still yields an entry, so positions in the copy match those in
        // elements.
        copies.push_back(element != nullptr ? *element : Element{});
    }
    return copies;
}

void ElementType::validate_value(const std::string& text) const {
    if (restrictions) {
        restrictions->is_value_valid(text);
    }
}

void ElementType::validate_value(std::uint32_t number) const {
    if (restrictions) {
        restrictions->is_value_valid(number);
    }
}

}  // namespace pnc::pnc_common
