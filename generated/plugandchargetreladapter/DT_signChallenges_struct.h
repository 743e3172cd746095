/*
 * Gives generic TLV code two views of one record whose fields may each be absent: the tag list and
 * a tie of the fields themselves.
 */
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "generated/Tlv_record.h"
#include "generated/plugandchargetreladapter/DT_PlugAndChargeTrelAdapter_signChallenges_errorCode.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::plugandchargetreladapter::datatypes {

// One challenge signature result: the record id, the signature and its error code.
struct DT_signChallenges_struct : Tlv_record<DT_signChallenges_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<unsigned char>> data;
    nuva::com::optional<DT_PlugAndChargeTrelAdapter_signChallenges_errorCode> errorCode;

    static Tlv_tag_range get_tlv_tags() {
        // The second numbers follow the order in Members: 0x00 for id, 0x01 for data, 0x02 for
        // errorCode. A new field needs its entry at the same position in both.
        static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}, Tlv_tag{0x20, 0x02}};
        return RangeOf(tags);
    }
    // Self is deduced, so a const record yields const references and a mutable one yields
    // references that can be written through.
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.data, self.errorCode);
    }
};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
