/*
 * Describes one info record as six optional members plus the two functions the Tlv_record base
 * takes as its view of them. get_tlv_tags() and Members() must keep the same order.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>

#include "generated/Tlv_record.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::immobilizer::datatypes {

// One element of the Immobilizer service's info field.
struct DT_info_struct : Tlv_record<DT_info_struct> {
    nuva::com::optional<std::uint32_t> valueId0;
    nuva::com::optional<std::uint32_t> valueId1;
    nuva::com::optional<std::uint32_t> valueId2;
    nuva::com::optional<bool> isLocked;
    nuva::com::optional<std::uint32_t> valueId4;
    // The peer's bytes as they came, without any character conversion.
    nuva::com::optional<std::string> vehicleIdentificationNumber;

    static Tlv_tag_range get_tlv_tags() {
        // The first byte is 0x20 for the 32-bit numbers, 0x00 for the bool and 0x70 for the
        // string; the second counts 0 to 5, so isLocked has {0x00, 0x03}.
        static const std::array<Tlv_tag, 6> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x20, 0x02},
                                                 Tlv_tag{0x00, 0x03}, Tlv_tag{0x20, 0x04}, Tlv_tag{0x70, 0x05}};
        return RangeOf(tags);
    }
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.valueId0, self.valueId1, self.valueId2, self.isLocked, self.valueId4,
                        self.vehicleIdentificationNumber);
    }
};

}  // namespace orvel::services::immobilizer::datatypes
