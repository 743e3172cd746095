#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exi/Attribute.h"
#include "exi/ChType.h"
#include "exi/Element.h"
#include "exi/Restrictions.h"

namespace pnc::pnc_common {

// One type of a grammar's type table: content kind, attributes, child
// elements (pointers into the same grammar's element table), namespace,
// enumeration, flags and restrictions. A default type is an unfilled slot.
//
// Copies share the restrictions, so every copy keeps validating: a type table
// slot is filled by assigning a builder's temporary, and a copy that silently
// lost its restrictions would accept any value.
class ElementType {
public:
    // Flag bits of the flags word.
    static constexpr unsigned kNoFlag = 0;
    static constexpr unsigned kSimple = 1;
    static constexpr unsigned kMixed = 2;
    static constexpr unsigned kAbstract = 4;
    static constexpr unsigned kAmbiguousQname = 8;

    // The record a grammar's builders fill to make a type.
    struct configElement {
        std::int32_t namespace_ref = -1;
        std::string name;
        std::vector<const Element*> elements;
        std::vector<Attribute> attributes;
        ChType CH = ChType::CH_NONE;
        unsigned long flags = 0;
        std::unique_ptr<Restrictions> restrictions;
        std::vector<std::string> enumeration;
    };

    ElementType() = default;
    // Takes the record over; it is left without restrictions.
    explicit ElementType(configElement&& config);

    ChType get_CH() const { return CH; }
    std::int32_t get_namespace_ref() const { return namespace_ref; }
    bool get_is_simple() const { return is_simple; }
    bool get_is_mixed() const { return is_mixed; }
    bool get_is_abstract() const { return is_abstract; }
    bool get_is_ambiguous_qname() const { return is_ambiguous_qname; }
    const std::string& get_name() const { return name; }
    const std::vector<std::string>& get_enumeration() const { return enumeration; }
    const std::vector<Attribute>& get_attributes() const { return attributes; }
    // The child references; null stands for a placeholder.
    const std::vector<const Element*>& get_elements() const { return elements; }

    // Throws ValueReaderException "ElementType::get_enum_value FAILED" for an
    // index beyond the values.
    std::string get_enum_value(std::uint32_t index) const;
    // One element per child reference, a default placeholder for a null one.
    std::vector<Element> get_elements_copy() const;

    // Throw RestrictionsException "Invalid value" when the value breaks a
    // restriction of this type or of its base types.
    void validate_value(const std::string& text) const;
    void validate_value(std::uint32_t number) const;

private:
    ChType CH = ChType::CH_NONE;
    std::shared_ptr<const Restrictions> restrictions;
    std::vector<Attribute> attributes;
    std::vector<const Element*> elements;
    std::int32_t namespace_ref = -1;
    std::vector<std::string> enumeration;
    bool is_simple = false;
    bool is_mixed = false;
    bool is_abstract = false;
    bool is_ambiguous_qname = false;
    std::string name;
};

}  // namespace pnc::pnc_common
