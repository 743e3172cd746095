#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services {

using Tlv_tag = rin::com::someip::serialization::Tlv_tag;
// A type's tags, one per member in member order: (first tag, end).
using Tlv_tag_range = std::pair<const Tlv_tag*, const Tlv_tag*>;

template <std::size_t Count>
Tlv_tag_range RangeOf(const std::array<Tlv_tag, Count>& tags) {
    return {tags.data(), tags.data() + tags.size()};
}

// Base of every TLV record of the service interfaces. A record lists its members once, in tag order,
// in a public static Members(self) that ties them, and its tags in get_tlv_tags(); this base walks
// that list for visit(visitor), which hands each member with its tag to the visitor, and for ==.
template <typename Record>
struct Tlv_record {
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        Visit(Record::Members(static_cast<Record&>(*this)), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        Visit(Record::Members(static_cast<const Record&>(*this)), visitor);
    }

    friend bool operator==(const Record& left, const Record& right) {
        return Record::Members(left) == Record::Members(right);
    }
    friend bool operator!=(const Record& left, const Record& right) { return !(left == right); }

private:
    template <typename Members, typename Visitor>
    static void Visit(const Members& members, Visitor& visitor) {
        Visit(members, visitor, std::make_index_sequence<std::tuple_size_v<Members>>{});
    }
    template <typename Members, typename Visitor, std::size_t... Index>
    static void Visit(const Members& members, Visitor& visitor, std::index_sequence<Index...>) {
        const Tlv_tag* tags = Record::get_tlv_tags().first;
        (visitor(std::get<Index>(members), tags[Index]), ...);
    }
};

}  // namespace orvel::services
