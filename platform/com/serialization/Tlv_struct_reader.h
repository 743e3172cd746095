#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/com/serialization/Tlv_tag.h"
#include "platform/com/serialization/Wire_type.h"

namespace rin::com::someip::serialization {

class Deserializer;

// Walks the elements of one TLV record and says which member each belongs to.
// The members are looked for in member order: an element whose data id no
// member has is skipped by its wire type, and so is an element of a member
// that comes after an element of a later member (that member stays absent).
// A known data id with another wire type throws Serialization_error
// "Invalid source tag wire type".
class Tlv_struct_reader {
public:
    struct Match {
        std::size_t member;
        Wire_type wireType;
    };

    // `tags` are the record's tags in member order; `data` holds exactly the record's bytes.
    Tlv_struct_reader(std::pair<const Tlv_tag*, const Tlv_tag*> tags, Deserializer& data);

    // The next element that fills a member, its value next in `data`; nothing at the end of the record.
    std::optional<Match> Next();

private:
    std::optional<std::size_t> MemberOf(std::uint16_t dataId) const;
    void SkipValue(Wire_type type);

    const Tlv_tag* m_first;
    const Tlv_tag* m_last;
    Deserializer& m_data;
    std::size_t m_nextMember = 0;
};

}  // namespace rin::com::someip::serialization
