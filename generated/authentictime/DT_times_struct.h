#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::authentictime::datatypes {

// One entry of the AuthenticTime service's times field: ten optional 32-bit
// members with the data ids 0 to 9.
struct DT_times_struct {
    using Tlv_tag = rin::com::someip::serialization::Tlv_tag;

    nuva::com::optional<std::uint32_t> m0;
    nuva::com::optional<std::uint32_t> year;
    nuva::com::optional<std::uint32_t> month;
    nuva::com::optional<std::uint32_t> day;
    nuva::com::optional<std::uint32_t> hour;
    nuva::com::optional<std::uint32_t> minute;
    nuva::com::optional<std::uint32_t> second;
    nuva::com::optional<std::uint32_t> m7;
    nuva::com::optional<std::uint32_t> m8;
    nuva::com::optional<std::uint32_t> m9;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 10> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x20, 0x02},
                                                  Tlv_tag{0x20, 0x03}, Tlv_tag{0x20, 0x04}, Tlv_tag{0x20, 0x05},
                                                  Tlv_tag{0x20, 0x06}, Tlv_tag{0x20, 0x07}, Tlv_tag{0x20, 0x08},
                                                  Tlv_tag{0x20, 0x09}};
        return {tags.data(), tags.data() + tags.size()};
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        VisitAll(*this, visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        VisitAll(*this, visitor);
    }

private:
    template <typename Self, typename Visitor>
    static void VisitAll(Self& self, Visitor& visitor) {
        const Tlv_tag* tags = get_tlv_tags().first;
        visitor(self.m0, tags[0]);
        visitor(self.year, tags[1]);
        visitor(self.month, tags[2]);
        visitor(self.day, tags[3]);
        visitor(self.hour, tags[4]);
        visitor(self.minute, tags[5]);
        visitor(self.second, tags[6]);
        visitor(self.m7, tags[7]);
        visitor(self.m8, tags[8]);
        visitor(self.m9, tags[9]);
    }
};

}  // namespace orvel::services::authentictime::datatypes
