#include "exi/FragGrammarNode.h"

namespace pnc::pnc_common {

FragGrammarNode::FragGrammarNode(const Element& element) : GrammarNode(element) {}

void FragGrammarNode::update_productions() {
    m_productions.clear();
    for (const Attribute& attribute : m_attributes) {
        m_productions.emplace_back(find_attribute_index(attribute.get_name()), ProductionType::AT);
    }
    for (const Element& child : m_elements) {
        m_productions.emplace_back(child.index, ProductionType::SE);
    }
    m_productions.emplace_back(kNotFound, ProductionType::EE);
    m_productions.emplace_back(kNotFound, ProductionType::CH);
}

void FragGrammarNode::remove_unused_productions(const Production& production) {
    if (production.get_type() == ProductionType::SE || production.get_type() == ProductionType::CH) {
        m_attributes.clear();
    }
}

}  // namespace pnc::pnc_common
