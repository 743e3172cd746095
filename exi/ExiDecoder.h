#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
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

    // `grammar` is an initialised V2GGrammar, which the decode only reads.
    // Any malformed input ends in an exception (ExiDecoderException,
    // GrammarNodeException, ValueReaderException, RestrictionsException,
    // ExiEncoderException from a grammar lookup, std::invalid_argument from
    // the bit reader), and then no tree is returned.
    boost::property_tree::ptree decode(const std::vector<std::uint8_t>& bytes, const Grammar& grammar);

private:
    using Tree = boost::property_tree::ptree;

    // One open element: its grammar state, its table position and its tree.
    // An element with a tree entry is added to its parent when it starts and
    // filled in place; one without waits in a pending tree, because the key
    // it lacks is only looked up (and fails) when it ends.
    struct Open {
        GrammarNode node;
        std::uint32_t index;
        Tree* parent;
        Tree* tree;
        bool pending;
    };

    void push_v2g_msg_on_stacks(Tree& result, const Grammar& grammar);
    void make_transition(const Production& production, const Grammar& grammar, BitReader& reader);
    void read_at(BitReader& reader, const Production& production, const Grammar& grammar);
    void read_ch(BitReader& reader);
    // The first child under the entry's key, appended when there is none.
    static Tree& child_or_new(Tree& parent, const Tree::value_type& entry);
    void stack_push(Tree& parent, std::uint32_t index, const Grammar& grammar);
    void stack_pop(const Grammar& grammar);
    void finalize_result(Tree& result, const Grammar& grammar);
    // The element's node under its key, appended to `parent`; throws as the
    // namespace lookup does when its type names no declaration.
    static Tree::iterator append_element(Tree& parent, std::uint32_t index, const Grammar& grammar);
    Tree& open_tree() { return *m_open.back().tree; }

    std::vector<Open> m_open;
    // The trees of open elements without an entry; a deque keeps them in place.
    std::deque<Tree> m_pending;
    ValueReader m_value_reader;
};

}  // namespace pnc::pnc_common
