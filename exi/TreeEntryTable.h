#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exi/Element.h"

namespace pnc::pnc_common {

// Empty property-tree entries, one per key a decoded tree holds: each element
// under "<prefix>:<name>", "<xmlattr>" and each declared attribute name, and
// the block of namespace declarations. A node of a decoded tree is then one
// copy of an entry, with no key to build and no tree to make first. Built
// with the grammar and only read afterwards.
class TreeEntryTable {
public:
    using Tree = boost::property_tree::ptree;
    using Entry = Tree::value_type;

    // Drops what was built before. `declaration_order` lists the namespace
    // table positions in the order the declarations are written.
    void build(const std::vector<Element>& elements, const std::vector<std::string>& namespaces,
               const std::vector<std::uint32_t>& declaration_order);

    // Null for a placeholder and for an element whose type names no
    // declaration of the namespace table.
    const Entry* element(std::uint32_t index) const;
    // Null for a name that no type declares.
    const Entry* attribute(const std::string& name) const;
    // "<xmlattr>", empty.
    const Entry& attributes() const { return m_attributes; }
    // "<xmlattr>" with every well-formed declaration; complete when all of
    // them were.
    const Entry& namespace_declarations() const { return m_declarations; }
    bool declarations_complete() const { return m_declarations_complete; }

    // "<prefix>:<name>" for a declaration `xmlns:<prefix>="<uri>"`; the bare
    // name when the declaration has no prefix.
    static std::string element_key(const std::string& name, const std::string& declaration);
    // The name of a key without its prefix: the grammar knows elements by
    // local name only.
    static std::string local_name(const std::string& key);
    // The attribute name and value of a declaration; false when it has none.
    static bool split_declaration(const std::string& declaration, std::string& attribute, std::string& value);

private:
    std::vector<std::unique_ptr<const Entry>> m_elements;
    std::vector<Entry> m_attribute_names;
    Entry m_attributes{"<xmlattr>", Tree()};
    Entry m_declarations{"<xmlattr>", Tree()};
    bool m_declarations_complete = false;
};

}  // namespace pnc::pnc_common
