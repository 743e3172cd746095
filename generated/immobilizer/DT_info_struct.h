#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::immobilizer::datatypes {

// One element of the Immobilizer service's info field.
struct DT_info_struct {
    using Tlv_tag = rin::com::someip::serialization::Tlv_tag;

    nuva::com::optional<std::uint32_t> valueId0;
    nuva::com::optional<std::uint32_t> valueId1;
    nuva::com::optional<std::uint32_t> valueId2;
    nuva::com::optional<bool> isLocked;
    nuva::com::optional<std::uint32_t> valueId4;
    // The peer's bytes as they came, without any character conversion.
    nuva::com::optional<std::string> vehicleIdentificationNumber;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 6> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x20, 0x02},
                                                 Tlv_tag{0x00, 0x03}, Tlv_tag{0x20, 0x04}, Tlv_tag{0x70, 0x05}};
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
        visitor(self.valueId0, tags[0]);
        visitor(self.valueId1, tags[1]);
        visitor(self.valueId2, tags[2]);
        visitor(self.isLocked, tags[3]);
        visitor(self.valueId4, tags[4]);
        visitor(self.vehicleIdentificationNumber, tags[5]);
    }
};

}  // namespace orvel::services::immobilizer::datatypes
