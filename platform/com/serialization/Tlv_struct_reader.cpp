/*
 * Pulls elements off a record's bytes one at a time: a two-byte tag, then a value that is either
 * left unread for the caller or skipped here. The caller must consume a matched value before it
 * calls Next again, since the bytes that follow are taken as a tag.
 */
#include "platform/com/serialization/Tlv_struct_reader.h"

#include "platform/com/serialization/Deserializer.h"

namespace rin::com::someip::serialization {

Tlv_struct_reader::Tlv_struct_reader(std::pair<const Tlv_tag*, const Tlv_tag*> tags, Deserializer& data)
    : m_first(tags.first), m_last(tags.second), m_data(data) {}

std::optional<Tlv_struct_reader::Match> Tlv_struct_reader::Next() {
    while (!m_data.AtEnd()) {
        // Read in a statement of its own, since C++ does not fix the order in which function
        // arguments are evaluated.
        const std::uint8_t high = m_data.ReadUint8();
        const Tlv_tag tag(high, m_data.ReadUint8());
        const auto member = MemberOf(tag.DataId());
        if (member) {
            if (!WireTypesMatch(m_first[*member].WireType(), tag.WireType())) {
                throw Serialization_error("Invalid source tag wire type");
            }
            // After member 2 was returned, m_nextMember is 3, so a late member 1 or a second
            // member 2 falls through to the skip.
            if (*member >= m_nextMember) {
                m_nextMember = *member + 1;
                return Match{*member, tag.WireType()};
            }
        }
        SkipValue(tag.WireType());
    }
    return std::nullopt;
}

std::optional<std::size_t> Tlv_struct_reader::MemberOf(std::uint16_t dataId) const {
    for (const Tlv_tag* tag = m_first; tag != m_last; ++tag) {
        if (tag->DataId() == dataId) {
            return static_cast<std::size_t>(tag - m_first);
        }
    }
    return std::nullopt;
}

void Tlv_struct_reader::SkipValue(Wire_type type) {
    if (IsComplex(type)) {
        m_data.Skip(m_data.ReadLength(WireTypeSize(type)));
    } else {
        m_data.Skip(WireTypeSize(type));
    }
}

}  // namespace rin::com::someip::serialization
