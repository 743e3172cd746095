#pragma once

#include <optional>
#include <string>

#include "platform/com/serialization/Wire_type.h"

namespace pnc::someip_tool {

// One type of a schema, taken apart: its kind and, for a vector or record, what it names.
class Type_name {
public:
    enum class Kind { u8, u16, u32, u64, boolean, bytes, id16, string, map, vector, record };

    explicit Type_name(const std::string& text);

    Kind GetKind() const { return m_kind; }
    // The element type of a vector, the record name of a record.
    const std::string& Inner() const { return m_inner; }
    // The wire type a base type has; nothing for types that carry a length field.
    std::optional<rin::com::someip::serialization::Wire_type> BaseWireType() const;
    // The width of a base type in bytes.
    std::size_t Width() const;

private:
    Kind m_kind = Kind::record;
    std::string m_inner;
};

}  // namespace pnc::someip_tool
