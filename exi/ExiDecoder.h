#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "exi/BitReader.h"
#include "exi/Grammar.h"
#include "exi/GrammarNode.h"
#include "exi/Production.h"
#include "exi/ValueReader.h"

namespace pnc::pnc_common {

// Turns an EXI stream holding one V2G_Message into a property tree: one node
// per element keyed "<prefix>:<local name>", attributes under "<xmlattr>",
// character content as data, and the namespace declarations on the message
// element. One decoder serves one decode.
class ExiDecoder {
public:
    ExiDecoder() = default;
    ExiDecoder(const ExiDecoder&) = delete;
    ExiDecoder& operator=(const ExiDecoder&) = delete;

    // `grammar` is an initialised V2GGrammar. Any malformed input ends in an
    // exception (ExiDecoderException, GrammarNodeException,
    // ValueReaderException, RestrictionsException, ExiEncoderException from a
    // grammar lookup, std::invalid_argument from the bit reader), and then no
    // tree is returned.
    boost::property_tree::ptree decode(const std::vector<std::uint8_t>& bytes, const Grammar& grammar);

private:
    using Tree = boost::property_tree::ptree;

    void push_v2g_msg_on_stacks(const Grammar& grammar);
    void make_transition(const Production& production, const Grammar& grammar, BitReader& reader);
    void read_at(BitReader& reader, const Production& production);
    void read_ch(BitReader& reader);
    // The first child under `key`, appended when there is none.
    static Tree& child_or_new(Tree& parent, const std::string& key);
    void stack_push(const Element& element);
    void stack_pop(const Grammar& grammar);
    Tree finalize_result(const Grammar& grammar);
    static std::string element_key(const Element& element, const Grammar& grammar);

    std::deque<GrammarNode> m_node_stack;
    std::deque<std::unique_ptr<Tree>> m_tree_stack;
    ValueReader m_value_reader;
};

}  // namespace pnc::pnc_common
