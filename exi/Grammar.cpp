/*
 * Fills a schema grammar's tables once and answers lookups on them afterwards. The derived class
 * supplies elements, types and namespaces; initialize runs those steps and then builds the tree
 * entry table from the results. Lookups by index or name throw when nothing matches, and
 * find_element wraps the matching entry in a node that stands before its first event. Declarations
 * reach a tree either as one prebuilt entry or one at a time.
 */
#include "exi/Grammar.h"

#include "exi/ExiEncoderException.h"
#include "exi/FragGrammarNode.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_common {
namespace {

// xsi and the schema namespace first, then the message namespaces.
const std::vector<std::uint32_t> kDeclarationOrder{5, 6, 0, 1, 2, 3, 4};

}  // namespace

Grammar::Grammar(std::size_t element_count, std::size_t type_count)
    : m_elements(element_count), m_types(type_count), m_logger(ara::log::CreateLogger("GMGM", "Grammar")) {}

// The generate steps are pure virtual, so the base constructor could not run them. The entry table
// comes last because it reads the filled elements and namespaces.
void Grammar::initialize() {
    generate_elements();
    generate_types();
    generate_namespaces();
    m_tree_entries.build(m_elements, namespaces, kDeclarationOrder);
}

const Element& Grammar::operator[](std::uint32_t index) const {
    if (index >= m_elements.size()) {
        m_logger.LogError() << "Grammar conversion operator[] -> invalid Element for ref = " << index;
        throw ExiEncoderException("Grammar conversion operator[] -> invalid Element");
    }
    return m_elements[index];
}

std::unique_ptr<GrammarNode> Grammar::find_element(const std::string& element_name) const {
    if (!element_name.empty()) {
        for (const Element& element : m_elements) {
            if (element.name != element_name) {
                continue;
            }
            // The first entry of that name decides the node kind. An entry without a type goes on
            // to GrammarNode, whose constructor throws GrammarNodeException, not
            // ExiEncoderException.
            if (element.type != nullptr && element.type->get_is_ambiguous_qname()) {
                return std::make_unique<FragGrammarNode>(element);
            }
            return std::make_unique<GrammarNode>(element);
        }
    }
    throw ExiEncoderException("Element " + element_name + " not found in grammar");
}

const std::string& Grammar::get_namespace(std::uint32_t index) const {
    if (index >= namespaces.size()) {
        m_logger.LogError() << "Grammar::get_namespace FAILED - vectors size are not match, size1 = " << index
                            << " size2 = " << namespaces.size();
        throw ExiEncoderException("Grammar::get_namespace FAILED - vectors size are not match");
    }
    return namespaces[index];
}

void Grammar::add_all_namespaces(boost::property_tree::ptree& tree, const std::string& path) const {
    using Path = boost::property_tree::ptree::path_type;
    const TreeEntryTable::Entry& declarations = m_tree_entries.namespace_declarations();
    if (m_tree_entries.declarations_complete()) {
        const Path where(path, '.');
        // Made where missing, as a put through the path would.
        const auto existing = tree.get_child_optional(where);
        boost::property_tree::ptree& node = existing ? *existing : tree.put_child(where, {});
        const auto attributes = node.find(declarations.first);
        // A node without an attribute entry takes the whole prebuilt one; otherwise the loop below
        // merges into what is there.
        if (attributes == node.not_found()) {
            node.push_back(declarations);
            return;
        }
        for (const auto& declaration : declarations.second) {
            const auto found = attributes->second.find(declaration.first);
            if (found != attributes->second.not_found()) {
                // Overwriting a declaration already present means a second call on the same node
                // adds no duplicates.
                found->second.data() = declaration.second.data();
            } else {
                attributes->second.push_back(declaration);
            }
        }
        return;
    }
    // A grammar with a short or malformed table: each declaration on its own,
    // so that a missing one logs and throws where it stands.
    for (const std::uint32_t index : kDeclarationOrder) {
        std::string attribute;
        std::string value;
        // With six namespaces, index 5 can be written before 6 throws, so the tree may be left
        // partly filled.
        if (TreeEntryTable::split_declaration(get_namespace(index), attribute, value)) {
            tree.put(Path(path + ".<xmlattr>." + attribute, '.'), value);
        }
    }
}

}  // namespace pnc::pnc_common
