/*
 * Describes one notification record, a kind and a number, both optional, with its wire tags and
 * its member list in matching order.
 */
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "generated/Tlv_record.h"
#include "generated/immobilizer/DT_Immobilizer_notifications_type.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::immobilizer::datatypes {

// One element of the Immobilizer service's notifications field.
struct DT_notifications_struct : Tlv_record<DT_notifications_struct> {
    nuva::com::optional<DT_Immobilizer_notifications_type> notificationType;
    nuva::com::optional<std::uint32_t> notificationValue;

    static Tlv_tag_range get_tlv_tags() {
        // Both members are 32 bits wide, hence 0x20 twice; only the second byte, 0 or 1, tells
        // them apart.
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}};
        return RangeOf(tags);
    }
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.notificationType, self.notificationValue);
    }
};

}  // namespace orvel::services::immobilizer::datatypes
