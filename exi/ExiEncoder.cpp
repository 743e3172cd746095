/*
 * Walks a property tree depth first and writes it as an EXI bit stream. Two stacks move in step:
 * grammar nodes, which supply the code of an event, and tree positions, from which
 * get_next_element picks the next event. encode writes a fragment, whose root and end codes are as
 * wide as the element table requires, while encode_message writes a document with a fixed root
 * code and no end code. Both write the header first, push the root and run encode_node until the
 * stacks are empty.
 */
#include "exi/ExiEncoder.h"

#include <string>

#include "exi/CodeWidth.h"
#include "exi/ExiEncoderException.h"
#include "exi/ExiHeader.h"
#include "exi/TreeEntryTable.h"
#include "exi/V2GGrammar.h"
#include "exi/ValueWriter.h"

namespace pnc::pnc_common {
namespace {

// A child under this key holds its parent's attributes and is not an element itself.
const char* const kAttributes = "<xmlattr>";

// Searching backwards from position 0 can match only at the start of the key, so "xmlns:a" counts
// and a bare "xmlns" does not.
bool is_namespace_declaration(const std::string& key) { return key.rfind("xmlns:", 0) == 0; }

// An upper bound of the encoding's size: every value at most its text's
// length, plus a few octets of codes and lengths per node.
std::size_t size_bound(const boost::property_tree::ptree& tree) {
    // A node with a 10-character value and one empty child gives 18 + 8 = 26. The result only
    // sizes a reservation, so a low figure would cost a reallocation and not change the output.
    std::size_t bound = 8 + tree.data().size();
    for (const auto& child : tree) {
        bound += size_bound(child.second);
    }
    return bound;
}

}  // namespace

std::vector<std::uint8_t> ExiEncoder::encode(const boost::property_tree::ptree& tree, const Grammar& grammar) {
    const Tree::value_type& root = only_element(tree);
    return encode(root.first, root.second, grammar);
}

std::vector<std::uint8_t> ExiEncoder::encode(const std::string& key, const boost::property_tree::ptree& element,
                                             const Grammar& grammar) {
    m_writer.reserve(size_bound(element));
    encode_header();
    encode_root_el(key, element, grammar);
    encode_node(grammar);
    encode_root_ed(grammar);
    // The move empties the writer's buffer but does not reset its bit position, which is one
    // reason an encoder serves a single encode.
    return std::move(m_writer).get_buffer();
}

std::vector<std::uint8_t> ExiEncoder::encode_message(const boost::property_tree::ptree& message,
                                                     const Grammar& grammar) {
    const Tree::value_type& root = only_element(message);
    const std::string name = TreeEntryTable::local_name(root.first);
    if (name != "V2G_Message") {
        throw ExiEncoderException("Invalid tree. V2G_Message expected as the root, got " + name);
    }
    m_writer.reserve(size_bound(root.second));
    encode_header();
    // The document's content offers the schema's global elements; its end
    // offers ED alone, which therefore takes no bits.
    m_writer.write(EventCode{V2GGrammar::kDocumentRootCode, V2GGrammar::kDocumentRootWidth});
    push(grammar.find_element(name), root.second);
    encode_node(grammar);
    return std::move(m_writer).get_buffer();
}

// Returns a reference into the caller's tree. The walk keeps pointers into that tree as well, so
// it must stay alive and unchanged until the encode ends.
const boost::property_tree::ptree::value_type& ExiEncoder::only_element(const Tree& tree) {
    if (tree.empty()) {
        throw ExiEncoderException("Invalid tree. No child in root");
    }
    if (tree.size() > 1) {
        throw ExiEncoderException("Invalid tree. Too much children in root: tree.size() = " +
                                  std::to_string(tree.size()));
    }
    return tree.front();
}

void ExiEncoder::encode_header() { m_writer.write(kExiHeader, 8); }

void ExiEncoder::encode_root_el(const std::string& key, const Tree& element, const Grammar& grammar) {
    std::unique_ptr<GrammarNode> node = grammar.find_element(TreeEntryTable::local_name(key));
    // kNoIndex marks a node without a table position, and such a root has no code to write.
    if (node->index == Element::kNoIndex) {
        throw ExiEncoderException("Root element not found in global table");
    }
    // The root's code is its table position: a table size of 10 gives 4 bits, whatever the
    // position.
    m_writer.write(EventCode{node->index, code_width(grammar.get_elements_size())});
    push(std::move(node), element);
}

// Each pass makes progress: attributes and child elements advance the position in the tree,
// characters set a flag, and an end pops both stacks. The loop therefore ends once the whole
// subtree is written.
void ExiEncoder::encode_node(const Grammar& grammar) {
    while (!m_node_stack.empty()) {
        switch (get_next_element()) {
            case ProductionType::AT:
                write_at();
                break;
            case ProductionType::SE:
                push_element_on_stack(grammar);
                break;
            case ProductionType::CH:
                write_ch();
                break;
            default:
                pop_stack();
                break;
        }
    }
}

void ExiEncoder::encode_root_ed(const Grammar& grammar) {
    m_writer.write(EventCode{grammar.get_ed_idx(), code_width(grammar.get_elements_size())});
}

// Children come first, then text, then the end, so an element with attributes and text yields AT,
// CH, EE, and one with empty text skips CH. The attribute child is taken where it stands, so it
// must precede the child elements for its events to come first.
ProductionType ExiEncoder::get_next_element() {
    Tnode& top = m_tnode_stack.back();
    if (top.current != top.node->end()) {
        return top.current->first == kAttributes ? ProductionType::AT : ProductionType::SE;
    }
    if (!top.node->data().empty() && !top.characters_written) {
        // Without this flag the next call would report the same text again and the element would
        // never end.
        top.characters_written = true;
        return ProductionType::CH;
    }
    return ProductionType::EE;
}

void ExiEncoder::write_at() {
    GrammarNode& node = *m_node_stack.back();
    Tnode& top = m_tnode_stack.back();
    for (const Tree::value_type& attribute : top.current->second) {
        // Declarations exist only in the tree: the decoder adds them from the grammar after its
        // walk, so they have no event in the stream.
        if (is_namespace_declaration(attribute.first)) {
            continue;
        }
        m_writer.write(node.extract_event_code(ProductionType::AT, attribute.first));
        m_writer.write(attribute.second.data(), node.get_attribute_type(attribute.first));
    }
    // Steps over the attribute child as a whole, since the loop has written everything in it.
    ++top.current;
}

void ExiEncoder::write_ch() {
    GrammarNode& node = *m_node_stack.back();
    m_writer.write(node.extract_event_code(ProductionType::CH, ""));
    const std::string& value = m_tnode_stack.back().node->data();
    const ElementType* type = node.get_element_type();
    // An enumeration value goes out as a code for its place among the type's values, without the
    // length prefix that other text gets.
    if (type != nullptr && type->get_CH() == ChType::CH_ENUMERATION) {
        m_writer.write(ValueWriter().enumeration_code(value, *type));
    } else {
        m_writer.write(value, type);
    }
}

void ExiEncoder::push_element_on_stack(const Grammar& grammar) {
    Tnode& parent = m_tnode_stack.back();
    const Tree::value_type& child = *parent.current;
    const std::string name = TreeEntryTable::local_name(child.first);
    // Asked of the parent's node, because the start of a child is an event in the parent's
    // content; the child's own node is pushed only afterwards.
    m_writer.write(m_node_stack.back()->extract_event_code(ProductionType::SE, name));
    std::unique_ptr<GrammarNode> node = grammar.find_element(name);
    // Must happen before the parent is covered by the new top, or the same child would start again
    // once the walk returns here.
    ++parent.current;
    push(std::move(node), child.second);
}

void ExiEncoder::pop_stack() {
    // The end code comes from the element's own node, so it is written before that node is popped.
    m_writer.write(m_node_stack.back()->extract_event_code(ProductionType::EE, ""));
    m_node_stack.pop_back();
    m_tnode_stack.pop_back();
}

// The only place where the stacks grow, always by one entry each, so both backs describe the same
// element. Only pointers into subtree are kept, not a copy.
void ExiEncoder::push(std::unique_ptr<GrammarNode> node, const Tree& subtree) {
    m_node_stack.push_back(std::move(node));
    m_tnode_stack.push_back(Tnode{&subtree, subtree.begin(), false});
}

}  // namespace pnc::pnc_common
