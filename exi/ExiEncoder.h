#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "exi/BitWriter.h"
#include "exi/Grammar.h"
#include "exi/GrammarNode.h"
#include "exi/ProductionType.h"

namespace pnc::pnc_common {

// Encodes a tree of the decoder's shape whose root holds exactly one element
// (a signed fragment or SignedInfo) as an EXI fragment of `grammar`. One
// encoder serves one encode.
class ExiEncoder {
public:
    ExiEncoder() = default;
    ExiEncoder(const ExiEncoder&) = delete;
    ExiEncoder& operator=(const ExiEncoder&) = delete;

    // Throws ExiEncoderException for a tree without exactly one root element
    // or with an element the grammar lacks, GrammarNodeException for an event
    // the grammar does not allow where it stands, ValueWriterException for a
    // value that cannot be written; no bytes are returned then.
    std::vector<std::uint8_t> encode(const boost::property_tree::ptree& tree, const Grammar& grammar);
    // The same for a tree whose one root element is `element` under `key`,
    // without building that tree (which would copy the element).
    std::vector<std::uint8_t> encode(const std::string& key, const boost::property_tree::ptree& element,
                                     const Grammar& grammar);
    // A whole message as the decoder reads one: a tree whose one root element
    // is V2G_Message, encoded with the message grammar as an EXI document.
    // The same exceptions; ExiEncoderException also for another root element.
    std::vector<std::uint8_t> encode_message(const boost::property_tree::ptree& message, const Grammar& grammar);

private:
    using Tree = boost::property_tree::ptree;

    // Walk position in one element's tree node.
    struct Tnode {
        const Tree* node;
        Tree::const_iterator current;
        bool characters_written;
    };

    static const Tree::value_type& only_element(const Tree& tree);
    void encode_header();
    void encode_root_el(const std::string& key, const Tree& element, const Grammar& grammar);
    void encode_node(const Grammar& grammar);
    void encode_root_ed(const Grammar& grammar);
    ProductionType get_next_element();
    void write_at();
    void write_ch();
    void push_element_on_stack(const Grammar& grammar);
    void pop_stack();
    void push(std::unique_ptr<GrammarNode> node, const Tree& subtree);

    std::deque<std::unique_ptr<GrammarNode>> m_node_stack;
    std::deque<Tnode> m_tnode_stack;
    BitWriter m_writer;
};

}  // namespace pnc::pnc_common
