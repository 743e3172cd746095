/*
 * Takes a schema type apart by its spelling: a fixed table of built-in names, then the vector
 * form, then a record name for whatever is left. Width builds on BaseWireType, so a type without a
 * base wire type has width 0.
 */
#include "tools/pnc-someip/Type_name.h"

#include <map>

namespace pnc::someip_tool {

Type_name::Type_name(const std::string& text) {
    static const std::map<std::string, Kind> kinds{
        {"u8", Kind::u8},       {"u16", Kind::u16},       {"u32", Kind::u32},     {"u64", Kind::u64},
        {"bool", Kind::boolean}, {"bytes", Kind::bytes},   {"id16", Kind::id16},   {"string", Kind::string},
        {"map", Kind::map}};
    const auto known = kinds.find(text);
    if (known != kinds.end()) {
        // "vector<u8>" has 10 characters, so substr(7, 2) gives "u8"; "vector<>" has 8 and does
        // not count as a vector.
        m_kind = known->second;
    } else if (text.rfind("vector<", 0) == 0 && text.size() > 8 && text.back() == '>') {
        m_kind = Kind::vector;
        m_inner = text.substr(7, text.size() - 8);
    } else {
        // A misspelt type also ends up here as a record name; it fails only when the codec looks
        // that record up.
        m_kind = Kind::record;
        m_inner = text;
    }
}

std::optional<rin::com::someip::serialization::Wire_type> Type_name::BaseWireType() const {
    using rin::com::someip::serialization::Wire_type;
    switch (m_kind) {
        case Kind::u8:
        case Kind::boolean: return Wire_type::base_8;
        case Kind::u16: return Wire_type::base_16;
        case Kind::u32: return Wire_type::base_32;
        case Kind::u64: return Wire_type::base_64;
        default: return std::nullopt;
    }
}

std::size_t Type_name::Width() const {
    const auto wireType = BaseWireType();
    return wireType ? rin::com::someip::serialization::WireTypeSize(*wireType) : 0;
}

}  // namespace pnc::someip_tool
