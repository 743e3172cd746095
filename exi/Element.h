#pragma once

#include <cstdint>
#include <string>

namespace pnc::pnc_common {

class ElementType;

// One element declaration of a grammar's element table. A default element is
// a placeholder slot: no occurrences, index 0xFFFFFFFF, no type, no name.
class Element {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;
    static constexpr std::uint32_t kUnbounded = 0xFFFFFFFF;

    Element() = default;
    Element(std::uint32_t min_occurs, std::uint32_t max_occurs, std::uint32_t index, const ElementType* type,
            std::string name);
    Element(const Element&) = default;
    Element(Element&&) = default;
    Element& operator=(const Element&) = default;
    Element& operator=(Element&&) = default;
    virtual ~Element() = default;

    std::uint32_t min_occurs = 0;
    std::uint32_t max_occurs = 0;
    // Table position in the message grammar; the event code of a fragment root
    // in the fragment grammars.
    std::uint32_t index = kNoIndex;
    // Owned by the grammar; null for a placeholder.
    const ElementType* type = nullptr;
    std::string name;
};

}  // namespace pnc::pnc_common
