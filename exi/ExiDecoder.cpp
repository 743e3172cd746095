/*
 * Decodes a bit stream into a property tree by walking the grammar with a stack of open elements.
 * After the header and the root code, decode reads an event code as wide as the top node's choices
 * need, lets the node turn it into a production, and has make_transition act on it. Attributes and
 * characters fill the top element's tree, a start pushes an element and an end pops one. The walk
 * is over when the stack is empty, and only then are the namespaces added.
 */
#include "exi/ExiDecoder.h"

#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/ExiDecoderException.h"
#include "exi/ExiHeader.h"
#include "exi/V2GGrammar.h"

namespace pnc::pnc_common {
namespace {

// Deeper than any message of the grammar: the open elements never move.
constexpr std::size_t kExpectedDepth = 16;

}  // namespace

boost::property_tree::ptree ExiDecoder::decode(const std::vector<std::uint8_t>& bytes, const Grammar& grammar) {
    BitReader reader(bytes.data(), bytes.size());
    if (reader.read_bits(8) != kExiHeader) {
        throw ExiDecoderException("Unsupported EXI header");
    }
    const std::uint32_t root = reader.read_bits(V2GGrammar::kDocumentRootWidth);
    if (root != V2GGrammar::kDocumentRootCode) {
        throw ExiDecoderException("Unsupported root element. V2G_Message(76) expected, got:" + std::to_string(root));
    }
    // Built in place: returned without a copy.
    Tree result;
    m_open.reserve(kExpectedDepth);
    push_v2g_msg_on_stacks(result, grammar);
    // Every live node offers at least two productions, so each event consumes
    // at least one bit and the loop ends with the stream at the latest.
    while (!m_open.empty()) {
        GrammarNode& node = m_open.back().node;
        // Four productions take 2 bits and five take 3.
        const std::uint32_t width = code_width(node.get_expected_productions_count());
        const std::uint32_t code = width == 0 ? 0 : reader.read_bits(width);
        // Held by value, because the transition may push to or pop m_open and leave node dangling.
        const Production production = node.extract_production(code);
        make_transition(production, grammar, reader);
    }
    // finalize_result reads the key of the first child, so an empty tree has to stop here.
    if (result.empty()) {
        throw ExiDecoderException("ExiDecoder::decode FAILED");
    }
    finalize_result(result, grammar);
    return result;
}

// Opens the element at table position 0 with the result tree as its parent; when that element
// ends, the stack is empty and the loop in decode stops.
void ExiDecoder::push_v2g_msg_on_stacks(Tree& result, const Grammar& grammar) { stack_push(result, 0, grammar); }

void ExiDecoder::make_transition(const Production& production, const Grammar& grammar, BitReader& reader) {
    switch (production.get_type()) {
        case ProductionType::AT:
            read_at(reader, production, grammar);
            break;
        case ProductionType::CH:
            read_ch(reader);
            break;
        case ProductionType::SE:
            stack_push(open_tree(), production.get_index(), grammar);
            break;
        case ProductionType::EE:
            stack_pop(grammar);
            break;
        default:
            throw ExiDecoderException("ExiDecoder::make_transition - not supported ProductionType");
    }
}

void ExiDecoder::read_at(BitReader& reader, const Production& production, const Grammar& grammar) {
    const ElementType* type = m_open.back().node.get_element_type();
    const Attribute& attribute = type->get_attributes().at(production.get_index());
    std::string value = m_value_reader.read(reader, attribute);
    const TreeEntryTable& entries = grammar.tree_entries();
    // Attributes come before any child, so "<xmlattr>" becomes the first child.
    Tree& attributes = child_or_new(open_tree(), entries.attributes());
    const Tree::value_type* named = entries.attribute(attribute.get_name());
    // A repeated attribute name finds its existing slot, so the later value replaces the earlier
    // one.
    Tree& slot = named != nullptr ? child_or_new(attributes, *named)
                                  : child_or_new(attributes, Tree::value_type(attribute.get_name(), Tree()));
    slot.data() = std::move(value);
}

void ExiDecoder::read_ch(BitReader& reader) {
    // Assigns rather than appends: a second character event in the same element would replace the
    // first.
    open_tree().data() = m_value_reader.read(reader, m_open.back().node.get_element_type());
}

boost::property_tree::ptree& ExiDecoder::child_or_new(Tree& parent, const Tree::value_type& entry) {
    const auto found = parent.find(entry.first);
    if (found != parent.not_found()) {
        return found->second;
    }
    // Inserts a copy, so the entry passed in stays unchanged for later elements.
    return parent.push_back(entry)->second;
}

// The stored tree pointers rely on property-tree children keeping their address when siblings are
// added. parent refers to a tree and not to the Open that points at it, so it stays valid even if
// the push moves m_open.
void ExiDecoder::stack_push(Tree& parent, std::uint32_t index, const Grammar& grammar) {
    m_open.push_back(Open{GrammarNode(grammar[index]), index, &parent, nullptr, false});
    Open& open = m_open.back();
    if (const Tree::value_type* entry = grammar.tree_entries().element(index)) {
        // Siblings start in the order they end, so the parent keeps their order.
        open.tree = &parent.push_back(*entry)->second;
    } else {
        open.tree = &m_pending.emplace_back();
        open.pending = true;
    }
}

void ExiDecoder::stack_pop(const Grammar& grammar) {
    if (m_open.empty()) {
        throw ExiDecoderException("ExiDecoder::stack_pop FAILED");
    }
    const Open& finished = m_open.back();
    if (finished.pending) {
        // Appended even when the key exists: repeated elements keep their order.
        append_element(*finished.parent, finished.index, grammar)->second.swap(*finished.tree);
    }
    // Comes last because finished refers to the entry removed here.
    m_open.pop_back();
}

void ExiDecoder::finalize_result(Tree& result, const Grammar& grammar) {
    grammar.add_all_namespaces(result, result.front().first);
}

boost::property_tree::ptree::iterator ExiDecoder::append_element(Tree& parent, std::uint32_t index,
                                                                 const Grammar& grammar) {
    if (const Tree::value_type* entry = grammar.tree_entries().element(index)) {
        return parent.push_back(*entry);
    }
    const Element& element = grammar[index];
    // A namespace_ref of -1 becomes 4294967295 in the cast, which is the case where the lookup
    // throws. stack_pop gets this far only for elements without a tree entry, whose key has to be
    // built from name and declaration.
    const std::string& declaration =
        grammar.get_namespace(static_cast<std::uint32_t>(element.type->get_namespace_ref()));
    return parent.push_back(Tree::value_type(TreeEntryTable::element_key(element.name, declaration), Tree()));
}

}  // namespace pnc::pnc_common
