/*
 * Describes one report result with its tags and member list in matching order; both members are
 * optional, so a result may lack its id or its response code.
 */
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "generated/Tlv_record.h"
#include "generated/plugandchargetreladapter/DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::plugandchargetreladapter::datatypes {

// One unknown root CA certificate report result: the record id and its response code.
struct DT_reportUnknownRootCertificates_struct : Tlv_record<DT_reportUnknownRootCertificates_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode> responseCode;

    static Tlv_tag_range get_tlv_tags() {
        // The 16-byte id takes first byte 0x70 and the 32-bit response code 0x20, in the same
        // order as Members() names them.
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x20, 0x01}};
        return RangeOf(tags);
    }
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.responseCode);
    }
};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
