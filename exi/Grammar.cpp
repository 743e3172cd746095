#include "exi/Grammar.h"

#include "exi/ExiEncoderException.h"
#include "exi/FragGrammarNode.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_common {

Grammar::Grammar(std::size_t element_count, std::size_t type_count)
    : m_elements(element_count), m_types(type_count), m_logger(ara::log::CreateLogger("GMGM", "Grammar")) {}

void Grammar::initialize() {
    generate_elements();
    generate_types();
    generate_namespaces();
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
    // xsi and the schema namespace first, then the message namespaces.
    for (const std::uint32_t index : {5u, 6u, 0u, 1u, 2u, 3u, 4u}) {
        const std::string& declaration = get_namespace(index);
        const std::size_t equals = declaration.find('=');
        if (equals == std::string::npos || declaration.size() < equals + 3) {
            continue;
        }
        const std::string attribute = declaration.substr(0, equals);
        const std::string value = declaration.substr(equals + 2, declaration.size() - equals - 3);
        tree.put(Path(path + ".<xmlattr>." + attribute, '.'), value);
    }
}

}  // namespace pnc::pnc_common
