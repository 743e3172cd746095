#pragma once

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "exi/Attribute.h"
#include "exi/Element.h"
#include "exi/EventCode.h"
#include "exi/Production.h"

namespace pnc::pnc_common {

class ElementType;

// The grammar state of one open element: the attributes and children that may
// still come and the productions possible now, whose positions are the event
// codes. Failures throw GrammarNodeException; the element type belongs to the
// grammar, which must outlive the node. The node reads the type's lists in
// place and keeps only its position in them, so making one copies no list.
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
    // Room for the longest list of the message grammar (a body's 34
    // messages, the end and the undeclared events) without a heap block.
    using Productions = boost::container::small_vector<Production, 40>;

    // Occurrences a child may still have.
    struct Occurrences {
        std::uint32_t min_occurs;
        std::uint32_t max_occurs;
    };

    void build_element_productions();

    // The remaining attributes are the type's from m_first_attribute on, the
    // remaining children the type's from m_first_child on.
    std::size_t attribute_count() const;
    std::size_t child_count() const;
    std::size_t remaining_attribute_count() const { return attribute_count() - m_first_attribute; }
    const Attribute& attribute_at(std::size_t position) const;
    // The child at a position of the type's list; a placeholder for a null reference.
    const Element& child_at(std::size_t position) const;
    Occurrences occurrences_at(std::size_t position) const;
    void drop_attributes() { m_first_attribute = attribute_count(); }
    void drop_children() { m_first_child = child_count(); }

    Productions m_productions;
    std::size_t m_first_attribute = 0;
    std::size_t m_first_child = 0;
    bool m_characters_handled = false;
    bool m_ended = false;

private:
    // How often the child at a position has been taken; only children that a
    // take leaves in the list (more occurrences allowed) get an entry.
    struct TakenChild {
        std::size_t position;
        std::uint32_t count;
    };

    std::uint32_t find_attribute_production(const std::string& attribute_name) const;
    std::uint32_t find_element_production(const std::string& element_name) const;
    void take_attribute(const Production& production);
    void take_child(const Production& production);

    boost::container::small_vector<TakenChild, 2> m_taken;
};

}  // namespace pnc::pnc_common
