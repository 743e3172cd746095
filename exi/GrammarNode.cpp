#include "exi/GrammarNode.h"

#include <algorithm>

#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/GrammarNodeException.h"

namespace pnc::pnc_common {

GrammarNode::GrammarNode(const Element& element) : Element(element) {
    if (type == nullptr) {
        throw GrammarNodeException("GrammarNode: element without type: '" + name + "'");
    }
    m_attributes = type->get_attributes();
    m_elements = type->get_elements_copy();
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
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].name == element_name) {
            return static_cast<std::uint32_t>(i + m_attributes.size());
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
    if (m_ended) {
        return;
    }
    // A list ends at the first required attribute or child: nothing after it
    // can come before it has.
    for (const Attribute& attribute : m_attributes) {
        m_productions.emplace_back(find_attribute_index(attribute.get_name()), ProductionType::AT);
        if (attribute.is_required()) {
            m_productions.emplace_back();
            return;
        }
    }
    for (const Element& child : m_elements) {
        m_productions.emplace_back(child.index, ProductionType::SE);
        if (child.min_occurs != 0) {
            if (type->get_is_mixed() && !m_characters_handled) {
                m_productions.emplace_back(kNotFound, ProductionType::CH);
                m_characters_handled = true;
            }
            m_productions.emplace_back();
            return;
        }
    }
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
            m_attributes.clear();
            break;
        case ProductionType::SE:
            take_child(production);
            break;
        case ProductionType::EE:
            m_elements.clear();
            m_attributes.clear();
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
    const Element& child = m_elements[code - m_attributes.size()];
    if (production.get_type() != ProductionType::SE || production.get_index() != child.index) {
        return kNotFound;
    }
    return code;
}

void GrammarNode::take_attribute(const Production& production) {
    const std::string taken = type->get_attributes().at(production.get_index()).get_name();
    const auto found = std::find_if(m_attributes.begin(), m_attributes.end(),
                                    [&taken](const Attribute& attribute) { return attribute.get_name() == taken; });
    if (found == m_attributes.end()) {
        throw GrammarNodeException("GrammarNode::remove_unused_productions pos == m_attributes.end()");
    }
    m_attributes.erase(m_attributes.begin(), found + 1);
}

void GrammarNode::take_child(const Production& production) {
    m_characters_handled = false;
    m_attributes.clear();
    if (type->get_name() == "BodyType") {
        // A message body holds exactly one message.
        m_elements.clear();
        return;
    }
    const auto found = std::find_if(m_elements.begin(), m_elements.end(), [&production](const Element& child) {
        return child.index == production.get_index();
    });
    if (found == m_elements.end()) {
        throw GrammarNodeException("GrammarNode::remove_unused_productions pos == m_elements.end()");
    }
    const std::uint32_t max_before = found->max_occurs;
    if (found->min_occurs != 0) {
        --found->min_occurs;
    }
    if (found->max_occurs != 0) {
        --found->max_occurs;
    }
    if (max_before == 1) {
        m_elements.erase(m_elements.begin(), found + 1);
    }
}

}  // namespace pnc::pnc_common
