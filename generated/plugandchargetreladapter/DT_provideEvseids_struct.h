#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "generated/Tlv_record.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::plugandchargetreladapter::datatypes {

// One EVSE id the adapter provides: the record id and the EVSE id bytes.
struct DT_provideEvseids_struct : Tlv_record<DT_provideEvseids_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<unsigned char>> evseId;

    static Tlv_tag_range get_tlv_tags() {
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}};
        return RangeOf(tags);
    }
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.evseId);
    }
};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
