#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exi/Element.h"
#include "exi/ElementType.h"
#include "exi/GrammarNode.h"
#include "exi/TreeEntryTable.h"

namespace ara::log {
class Logger;
}

namespace pnc::pnc_common {

// A schema grammar built in code: namespace, element and type tables and the
// lookups the decoder and encoder use. Entries point at one another, so a
// grammar is neither copied nor moved, and its tables never change size.
class Grammar {
public:
    // Virtual: the variants derive from a concrete grammar, and one held by a
    // pointer to its base must still be destroyed whole.
    virtual ~Grammar() = default;
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    // Number of global element events: sets the width of root and
    // end-document codes of a fragment.
    virtual std::uint32_t get_elements_size() const = 0;
    // The end-document event code.
    virtual std::uint32_t get_ed_idx() const = 0;

    // Elements, then types, then namespaces, then the tree entries; once,
    // before any use. Afterwards nothing changes a grammar, so one grammar
    // serves any number of decodes and encodes at once.
    void initialize();

    // The element table entry; logs and throws ExiEncoderException past the end.
    const Element& operator[](std::uint32_t index) const;
    // A node for the first entry of that name; throws ExiEncoderException when
    // no entry has the name (an empty name never matches a placeholder).
    std::unique_ptr<GrammarNode> find_element(const std::string& element_name) const;
    // A namespace declaration `xmlns:<prefix>="<name>"`; logs and throws
    // ExiEncoderException past the end.
    const std::string& get_namespace(std::uint32_t index) const;
    // Writes the declarations as "<xmlattr>" entries of the node at `path`.
    void add_all_namespaces(boost::property_tree::ptree& tree, const std::string& path) const;
    // The entries a decoded tree is made of.
    const TreeEntryTable& tree_entries() const { return m_tree_entries; }

protected:
    Grammar(std::size_t element_count, std::size_t type_count);

    virtual void generate_elements() = 0;
    virtual void generate_types() = 0;
    virtual void generate_namespaces() = 0;

    std::vector<std::string> namespaces;
    std::vector<Element> m_elements;
    std::vector<ElementType> m_types;
    const bool m_required = true;
    const std::int32_t m_unbounded = -1;

private:
    ara::log::Logger& m_logger;
    TreeEntryTable m_tree_entries;
};

}  // namespace pnc::pnc_common
