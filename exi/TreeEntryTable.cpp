/*
 * Prepares the nodes of a decoded tree and takes namespace declarations apart. build() derives
 * each element's key from its name and the declaration its type refers to, and gathers attribute
 * names and declarations on the way. The lookups return pointers into these tables, so another
 * build() leaves earlier pointers dangling.
 */
#include "exi/TreeEntryTable.h"

#include "exi/Attribute.h"
#include "exi/ElementType.h"

namespace pnc::pnc_common {

void TreeEntryTable::build(const std::vector<Element>& elements, const std::vector<std::string>& namespaces,
                           const std::vector<std::uint32_t>& declaration_order) {
    m_elements.clear();
    m_attribute_names.clear();
    for (const Element& element : elements) {
        const auto reference = element.type == nullptr ? -1 : element.type->get_namespace_ref();
        if (reference < 0 || static_cast<std::size_t>(reference) >= namespaces.size()) {
            // The null keeps the positions aligned: entry i belongs to element i, which element()
            // relies on.
            m_elements.push_back(nullptr);
            continue;
        }
        m_elements.push_back(std::make_unique<const Entry>(
            element_key(element.name, namespaces[static_cast<std::size_t>(reference)]), Tree()));
        for (const Attribute& declared : element.type->get_attributes()) {
            // Several types declare the same attribute, such as "Id"; the lookup keeps one entry
            // per name.
            if (!declared.get_name().empty() && attribute(declared.get_name()) == nullptr) {
                m_attribute_names.emplace_back(declared.get_name(), Tree());
            }
        }
    }
    m_declarations.second.clear();
    m_declarations_complete = true;
    for (const std::uint32_t position : declaration_order) {
        std::string name;
        std::string value;
        if (position < namespaces.size() && split_declaration(namespaces[position], name, value)) {
            m_declarations.second.push_back(Entry(name, Tree(value)));
        } else {
            // One bad position or declaration is skipped and clears the flag for the whole build;
            // the good ones are still stored.
            m_declarations_complete = false;
        }
    }
}

const TreeEntryTable::Entry* TreeEntryTable::element(std::uint32_t index) const {
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

const TreeEntryTable::Entry* TreeEntryTable::attribute(const std::string& name) const {
    for (const Entry& entry : m_attribute_names) {
        if (entry.first == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string TreeEntryTable::element_key(const std::string& name, const std::string& declaration) {
    const std::size_t colon = declaration.find(':');
    // The search starts at the colon: xmlns:ns5="urn:a" has its colon at 5 and '=' at 9, giving
    // "ns5". Without a prefix, as in xmlns="urn:a", the colon found is the one in the URI with no
    // '=' after it, so the bare name is returned.
    const std::size_t equals = colon == std::string::npos ? std::string::npos : declaration.find('=', colon);
    if (equals == std::string::npos) {
        return name;
    }
    return declaration.substr(colon + 1, equals - colon - 1) + ":" + name;
}

std::string TreeEntryTable::local_name(const std::string& key) {
    const std::size_t colon = key.find(':');
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

bool TreeEntryTable::split_declaration(const std::string& declaration, std::string& attribute, std::string& value) {
    const std::size_t equals = declaration.find('=');
    // After '=' there must be room for two quotes, or the length below would wrap around. For
    // xmlns:a="u", '=' is at 7 and the size is 11, so the value starts at 9 and is 11 - 7 - 3 = 1
    // character long.
    if (equals == std::string::npos || declaration.size() < equals + 3) {
        return false;
    }
    attribute = declaration.substr(0, equals);
    value = declaration.substr(equals + 2, declaration.size() - equals - 3);
    return true;
}

}  // namespace pnc::pnc_common
