#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exi/Attribute.h"
#include "exi/Element.h"
#include "exi/EventCode.h"
#include "exi/Production.h"

namespace pnc::pnc_common {

class ElementType;

// The grammar state of one open element: the attributes and children that may
// still come and the productions possible now, whose positions are the event
// codes. Failures throw GrammarNodeException; the element type belongs to the
// grammar, which must outlive the node.
class GrammarNode : public Element {
public:
    static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

    // Throws GrammarNodeException for an element without a type (a placeholder).
    explicit GrammarNode(const Element& element);
    GrammarNode(const GrammarNode&) = default;
    GrammarNode(GrammarNode&&) = default;
    GrammarNode& operator=(const GrammarNode&) = default;
    GrammarNode& operator=(GrammarNode&&) = default;
    ~GrammarNode() override = default;

    const ElementType* get_element_type() const { return type; }
    std::uint32_t get_expected_productions_count() const;

    // Takes the production at position `code` and moves the node on.
    Production extract_production(std::uint32_t code);
    // The code and width of an event the encoder writes, and takes it.
    EventCode extract_event_code(ProductionType production_type, const std::string& event_name);

    // Position in the type's full attribute list; kNotFound when absent.
    std::uint32_t find_attribute_index(const std::string& attribute_name) const;
    // Position of the child's start-element production when every remaining
    // attribute precedes the children; kNotFound when the child cannot come.
    std::uint32_t find_element_index(const std::string& element_name) const;
    // Position of the first production of that kind; throws when there is none.
    std::uint32_t find_production_index(ProductionType production_type) const;
    // The value type of a declared attribute; throws for an undeclared name.
    const ElementType* get_attribute_type(const std::string& attribute_name) const;

    virtual void update_productions();
    virtual void remove_unused_productions(const Production& production);

protected:
    void build_element_productions();

    std::vector<Production> m_productions;
    std::vector<Attribute> m_attributes;
    std::vector<Element> m_elements;
    bool m_characters_handled = false;
    bool m_ended = false;

private:
    std::uint32_t find_attribute_production(const std::string& attribute_name) const;
    std::uint32_t find_element_production(const std::string& element_name) const;
    void take_attribute(const Production& production);
    void take_child(const Production& production);
};

}  // namespace pnc::pnc_common
