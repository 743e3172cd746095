#include "exi/ExiDecoder.h"

#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/ExiDecoderException.h"

namespace pnc::pnc_common {
namespace {

// Distinguishing bits 10, no options, format version 1.
constexpr std::uint32_t kExiHeader = 0x80;
constexpr std::uint32_t kV2gMessageCode = 76;
constexpr unsigned kDocumentElementWidth = 7;
const char* const kAttributes = "<xmlattr>";

}  // namespace

boost::property_tree::ptree ExiDecoder::decode(const std::vector<std::uint8_t>& bytes, const Grammar& grammar) {
    BitReader reader(bytes);
    if (reader.read_bits(8) != kExiHeader) {
        throw ExiDecoderException("Unsupported EXI header");
    }
    const std::uint32_t root = reader.read_bits(kDocumentElementWidth);
    if (root != kV2gMessageCode) {
        throw ExiDecoderException("Unsupported root element. V2G_Message(76) expected, got:" + std::to_string(root));
    }
    push_v2g_msg_on_stacks(grammar);
    // Every live node offers at least two productions, so each event consumes
    // at least one bit and the loop ends with the stream at the latest.
    while (!m_node_stack.empty()) {
        GrammarNode& node = m_node_stack.back();
        const std::uint32_t width = code_width(node.get_expected_productions_count());
        const std::uint32_t code = width == 0 ? 0 : reader.read_bits(width);
        const Production production = node.extract_production(code);
        make_transition(production, grammar, reader);
    }
    if (m_tree_stack.size() != 1) {
        throw ExiDecoderException("ExiDecoder::decode FAILED");
    }
    return finalize_result(grammar);
}

void ExiDecoder::push_v2g_msg_on_stacks(const Grammar& grammar) { stack_push(grammar[0]); }

void ExiDecoder::make_transition(const Production& production, const Grammar& grammar, BitReader& reader) {
    switch (production.get_type()) {
        case ProductionType::AT:
            read_at(reader, production);
            break;
        case ProductionType::CH:
            read_ch(reader);
            break;
        case ProductionType::SE:
            stack_push(grammar[production.get_index()]);
            break;
        case ProductionType::EE:
            stack_pop(grammar);
            break;
        default:
            throw ExiDecoderException("ExiDecoder::make_transition - not supported ProductionType");
    }
}

void ExiDecoder::read_at(BitReader& reader, const Production& production) {
    const ElementType* type = m_node_stack.back().get_element_type();
    const Attribute& attribute = type->get_attributes().at(production.get_index());
    std::string value = m_value_reader.read(reader, attribute);
    // Attributes come before any child, so "<xmlattr>" becomes the first child.
    Tree& attributes = child_or_new(*m_tree_stack.back(), kAttributes);
    child_or_new(attributes, attribute.get_name()).data() = std::move(value);
}

void ExiDecoder::read_ch(BitReader& reader) {
    m_tree_stack.back()->data() = m_value_reader.read(reader, m_node_stack.back().get_element_type());
}

boost::property_tree::ptree& ExiDecoder::child_or_new(Tree& parent, const std::string& key) {
    const auto found = parent.find(key);
    if (found != parent.not_found()) {
        return found->second;
    }
    return parent.push_back(Tree::value_type(key, Tree()))->second;
}

void ExiDecoder::stack_push(const Element& element) {
    m_node_stack.emplace_back(element);
    m_tree_stack.push_back(std::make_unique<Tree>());
}

void ExiDecoder::stack_pop(const Grammar& grammar) {
    if (m_node_stack.empty() || m_tree_stack.empty()) {
        throw ExiDecoderException("ExiDecoder::stack_pop FAILED");
    }
    if (m_tree_stack.size() < 2) {
        // The message element's tree stays for the result.
        m_node_stack.pop_back();
        return;
    }
    const std::string key = element_key(m_node_stack.back(), grammar);
    std::unique_ptr<Tree> finished = std::move(m_tree_stack.back());
    m_tree_stack.pop_back();
    // Appended even when the key exists: repeated elements keep their order.
    m_tree_stack.back()->push_back(Tree::value_type(key, Tree()))->second.swap(*finished);
    m_node_stack.pop_back();
}

boost::property_tree::ptree ExiDecoder::finalize_result(const Grammar& grammar) {
    const std::string key = element_key(grammar[0], grammar);
    Tree result;
    result.push_back(Tree::value_type(key, Tree()))->second.swap(*m_tree_stack.back());
    grammar.add_all_namespaces(result, key);
    return result;
}

std::string ExiDecoder::element_key(const Element& element, const Grammar& grammar) {
    const std::string& declaration =
        grammar.get_namespace(static_cast<std::uint32_t>(element.type->get_namespace_ref()));
    const std::size_t colon = declaration.find(':');
    const std::size_t equals = colon == std::string::npos ? std::string::npos : declaration.find('=', colon);
    if (equals == std::string::npos) {
        return element.name;
    }
    return declaration.substr(colon + 1, equals - colon - 1) + ":" + element.name;
}

}  // namespace pnc::pnc_common
