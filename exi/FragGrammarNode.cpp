/*
 * Rebuilds a node's choices from its remaining attributes and its children, ignoring which of them
 * are required. The base constructor builds the strict list, so this looser one applies only after
 * the first event. Taking a child does not move the child position.
 */
#include "exi/FragGrammarNode.h"

namespace pnc::pnc_common {

FragGrammarNode::FragGrammarNode(const Element& element) : GrammarNode(element) {}

void FragGrammarNode::update_productions() {
    m_productions.clear();
    for (std::size_t position = m_first_attribute; position < attribute_count(); ++position) {
        m_productions.emplace_back(find_attribute_index(attribute_at(position).get_name()), ProductionType::AT);
    }
    for (std::size_t position = m_first_child; position < child_count(); ++position) {
        m_productions.emplace_back(child_at(position).index, ProductionType::SE);
    }
    m_productions.emplace_back(kNotFound, ProductionType::EE);
    m_productions.emplace_back(kNotFound, ProductionType::CH);
}

void FragGrammarNode::remove_unused_productions(const Production& production) {
    // Attributes cannot follow content, so a child or characters close them off.
    if (production.get_type() == ProductionType::SE || production.get_type() == ProductionType::CH) {
        drop_attributes();
    }
}

}  // namespace pnc::pnc_common
