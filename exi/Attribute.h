#pragma once

#include <cstdint>
#include <string>

namespace pnc::pnc_common {

class ElementType;

// One attribute an element type declares. A placeholder (id 0xFFFFFFFF, no
// name, no type) only holds a position in a type's attribute list.
class Attribute {
public:
    Attribute(std::uint32_t id, std::string name, const ElementType* type, bool required);

    std::uint32_t get_id() const { return id; }
    const std::string& get_name() const { return name; }
    bool is_required() const { return required; }
    // The type of the attribute's value, owned by the grammar; null for a placeholder.
    const ElementType* get_type() const { return type; }

private:
    std::uint32_t id;
    std::string name;
    const ElementType* type;
    bool required;
};

}  // namespace pnc::pnc_common
