/*
 * Steps one open element through its grammar, one event at a time. The constructor lists the
 * events possible first; extract_production then takes one by its position, advances the attribute
 * and child positions and rebuilds the list. extract_event_code finds the position from an event's
 * kind and name and goes through the same step, so writing and reading an event leave the node in
 * the same state. The type's own lists stay unchanged; m_first_attribute, m_first_child, m_taken
 * and the two flags hold the progress.
 */
#include "exi/GrammarNode.h"

#include <algorithm>

#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/GrammarNodeException.h"

namespace pnc::pnc_common {

namespace {

// What a null child reference stands for.
const Element kPlaceholder{};

}  // namespace

GrammarNode::GrammarNode(const Element& element) : Element(element) {
    if (type == nullptr) {
        throw GrammarNodeException("GrammarNode: element without type: '" + name + "'");
    }
    build_element_productions();
}

std::uint32_t GrammarNode::get_expected_productions_count() const {
    return static_cast<std::uint32_t>(m_productions.size());
}

Production GrammarNode::extract_production(std::uint32_t code) {
    if (code >= m_productions.size()) {
        throw GrammarNodeException("Event code out of range. Event less than " + std::to_string(m_productions.size()) +
                                   " expected, but got " + std::to_string(code));
    }
    // Copied, because the rebuild below clears the list. The positions must advance before that
    // rebuild, or the event just taken could be offered again.
    const Production production = m_productions[code];
    remove_unused_productions(production);
    update_productions();
    return production;
}

EventCode GrammarNode::extract_event_code(ProductionType production_type, const std::string& event_name) {
    std::uint32_t code = kNotFound;
    switch (production_type) {
        case ProductionType::AT:
            code = find_attribute_production(event_name);
            break;
        case ProductionType::SE:
            code = find_element_production(event_name);
            break;
        case ProductionType::CH:
        case ProductionType::EE:
            code = find_production_index(production_type);
            break;
        default:
            throw GrammarNodeException("GrammarNode::extract_event_code error: Unsupported UNDECL");
    }
    // The width belongs to the list the code was found in, so it is worked out before
    // extract_production replaces that list. A kNotFound code fails the range check there, so
    // nothing is returned for an event that cannot come.
    const EventCode event_code{code, code_width(m_productions.size())};
    extract_production(code);
    return event_code;
}

std::uint32_t GrammarNode::find_attribute_index(const std::string& attribute_name) const {
    const auto& declared = type->get_attributes();
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (declared[i].get_name() == attribute_name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNotFound;
}

std::uint32_t GrammarNode::find_element_index(const std::string& element_name) const {
    for (std::size_t position = m_first_child; position < child_count(); ++position) {
        if (child_at(position).name == element_name) {
            // Children already passed no longer count, and one production per remaining attribute
            // comes first. With m_first_child 2, two attributes left and the child at position 3,
            // the code is 3 - 2 + 2 = 3.
            return static_cast<std::uint32_t>(position - m_first_child + remaining_attribute_count());
        }
    }
    return kNotFound;
}

std::uint32_t GrammarNode::find_production_index(ProductionType production_type) const {
    for (std::size_t i = 0; i < m_productions.size(); ++i) {
        if (m_productions[i].get_type() == production_type) {
            return static_cast<std::uint32_t>(i);
        }
    }
    throw GrammarNodeException("Production type " + std::to_string(static_cast<std::uint32_t>(production_type)) +
                               " not found in productions");
}

const ElementType* GrammarNode::get_attribute_type(const std::string& attribute_name) const {
    // Searches the type's full list, so attributes already taken are still found.
    for (const Attribute& attribute : type->get_attributes()) {
        if (attribute.get_name() == attribute_name) {
            return attribute.get_type();
        }
    }
    throw GrammarNodeException(attribute_name + " not found in node: " + name);
}

void GrammarNode::update_productions() { build_element_productions(); }

void GrammarNode::build_element_productions() {
    m_productions.clear();
    // An ended node gets an empty list, so every further code is out of range.
    if (m_ended) {
        return;
    }
    // A list ends at the first required attribute or child: nothing after it
    // can come before it has.
    for (std::size_t position = m_first_attribute; position < attribute_count(); ++position) {
        const Attribute& attribute = attribute_at(position);
        m_productions.emplace_back(find_attribute_index(attribute.get_name()), ProductionType::AT);
        // With A optional, B required and C optional, the list is AT(0), AT(1), UNDECL: three
        // entries, with C and the children held back.
        if (attribute.is_required()) {
            m_productions.emplace_back();
            return;
        }
    }
    for (std::size_t position = m_first_child; position < child_count(); ++position) {
        m_productions.emplace_back(child_at(position).index, ProductionType::SE);
        // The minimum is what is still owed: a child with min 2 and max 5 blocks those behind it
        // until it has been taken twice.
        if (occurrences_at(position).min_occurs != 0) {
            if (type->get_is_mixed() && !m_characters_handled) {
                m_productions.emplace_back(kNotFound, ProductionType::CH);
                // Marked as soon as it is offered, so a rebuild leaves it out until take_child
                // clears the flag.
                m_characters_handled = true;
            }
            m_productions.emplace_back();
            return;
        }
    }
    // EE stands before CH here, which gives the end the lower code. A simple type instead offers
    // CH first, and EE only once the characters are taken.
    if (type->get_is_mixed()) {
        m_productions.emplace_back(kNotFound, ProductionType::EE);
        if (!m_characters_handled) {
            m_productions.emplace_back(kNotFound, ProductionType::CH);
        }
    } else if (!m_characters_handled && type->get_is_simple()) {
        // Marked handled only once the characters are taken: after an optional
        // attribute, a simple type's content must still be possible.
        m_productions.emplace_back(kNotFound, ProductionType::CH);
    } else {
        m_productions.emplace_back(kNotFound, ProductionType::EE);
    }
    m_productions.emplace_back();
}

void GrammarNode::remove_unused_productions(const Production& production) {
    switch (production.get_type()) {
        case ProductionType::AT:
            take_attribute(production);
            break;
        case ProductionType::CH:
            m_characters_handled = true;
            // No attribute can follow content, so optional ones not yet taken are given up.
            drop_attributes();
            break;
        case ProductionType::SE:
            take_child(production);
            break;
        case ProductionType::EE:
            drop_children();
            drop_attributes();
            m_ended = true;
            break;
        default:
            break;
    }
}

std::uint32_t GrammarNode::find_attribute_production(const std::string& attribute_name) const {
    const std::uint32_t attribute_index = find_attribute_index(attribute_name);
    if (attribute_index == kNotFound) {
        return kNotFound;
    }
    for (std::size_t i = 0; i < m_productions.size(); ++i) {
        // Both sides are positions in the type's full list. An attribute already taken, or
        // standing behind a required one, has no production and so no match.
        if (m_productions[i].get_type() == ProductionType::AT && m_productions[i].get_index() == attribute_index) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNotFound;
}

std::uint32_t GrammarNode::find_element_production(const std::string& element_name) const {
    const std::uint32_t code = find_element_index(element_name);
    if (code == kNotFound || code >= m_productions.size()) {
        return kNotFound;
    }
    // The position only names the child when the list reaches it; a child
    // behind a missing required attribute or child must fail, not take
    // whatever production stands there.
    const Production& production = m_productions[code];
    // Undoes the sum in find_element_index: code 3 with m_first_child 2 and two attributes left
    // gives position 2 + 3 - 2 = 3.
    const Element& child = child_at(m_first_child + code - remaining_attribute_count());
    if (production.get_type() != ProductionType::SE || production.get_index() != child.index) {
        return kNotFound;
    }
    return code;
}

void GrammarNode::take_attribute(const Production& production) {
    const std::string& taken = type->get_attributes().at(production.get_index()).get_name();
    for (std::size_t position = m_first_attribute; position < attribute_count(); ++position) {
        if (attribute_at(position).get_name() == taken) {
            // Optional attributes passed over go too: taking B out of A, B, C leaves only C.
            m_first_attribute = position + 1;
            return;
        }
    }
    throw GrammarNodeException("GrammarNode::remove_unused_productions pos == m_attributes.end()");
}

void GrammarNode::take_child(const Production& production) {
    // In mixed content, characters may come again after a child.
    m_characters_handled = false;
    drop_attributes();
    if (type->get_name() == "BodyType") {
        // A message body holds exactly one message.
        drop_children();
        return;
    }
    std::size_t position = m_first_child;
    while (position < child_count() && child_at(position).index != production.get_index()) {
        ++position;
    }
    if (position == child_count()) {
        throw GrammarNodeException("GrammarNode::remove_unused_productions pos == m_elements.end()");
    }
    if (occurrences_at(position).max_occurs == 1) {
        // Its last occurrence: the list goes on behind it.
        m_first_child = position + 1;
        return;
    }
    // A child with max 3 gets here twice, raising its count to 2; the third take finds one
    // occurrence left and moves m_first_child past it.
    const auto taken = std::find_if(m_taken.begin(), m_taken.end(),
                                    [position](const TakenChild& child) { return child.position == position; });
    if (taken != m_taken.end()) {
        ++taken->count;
    } else {
        m_taken.push_back(TakenChild{position, 1});
    }
}

std::size_t GrammarNode::attribute_count() const { return type->get_attributes().size(); }

std::size_t GrammarNode::child_count() const { return type->get_elements().size(); }

// Unchecked access: position must be below attribute_count().
const Attribute& GrammarNode::attribute_at(std::size_t position) const { return type->get_attributes()[position]; }

const Element& GrammarNode::child_at(std::size_t position) const {
    const Element* child = type->get_elements()[position];
    return child != nullptr ? *child : kPlaceholder;
}

GrammarNode::Occurrences GrammarNode::occurrences_at(std::size_t position) const {
    const Element& child = child_at(position);
    std::uint32_t taken = 0;
    for (const TakenChild& entry : m_taken) {
        if (entry.position == position) {
            taken = entry.count;
        }
    }
    // Each take counts both bounds down, neither below 0.
    const auto less = [taken](std::uint32_t bound) { return bound > taken ? bound - taken : 0u; };
    // With min 1, max 3 and two takes this gives 0 and 1. A max of -1 becomes 4294967295 as an
    // unsigned bound, so takes do not use it up in practice.
    return Occurrences{less(child.min_occurs), less(child.max_occurs)};
}

}  // namespace pnc::pnc_common
