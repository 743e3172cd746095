/*
 * Defines the record that the times field carries as a vector. The record supplies only its
 * members and their tags; the Tlv_record base pairs the two by position for visiting and compares
 * the members for equality.
 */
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "generated/Tlv_record.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::authentictime::datatypes {

// One entry of the AuthenticTime service's times field: ten optional 32-bit
// members with the data ids 0 to 9.
struct DT_times_struct : Tlv_record<DT_times_struct> {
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

    // The array is static because the returned range only points into it. Tag order must follow
    // Members: hour is at index 4 in both, so it gets Tlv_tag{0x20, 0x04}.
    static Tlv_tag_range get_tlv_tags() {
        static const std::array<Tlv_tag, 10> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x20, 0x02},
                                                  Tlv_tag{0x20, 0x03}, Tlv_tag{0x20, 0x04}, Tlv_tag{0x20, 0x05},
                                                  Tlv_tag{0x20, 0x06}, Tlv_tag{0x20, 0x07}, Tlv_tag{0x20, 0x08},
                                                  Tlv_tag{0x20, 0x09}};
        return RangeOf(tags);
    }
    // Self deduces as const or non-const, so a visitor gets writable references from a mutable
    // record. A member left out of the tie is neither visited nor compared.
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.m0, self.year, self.month, self.day, self.hour, self.minute, self.second, self.m7, self.m8,
                        self.m9);
    }
};

}  // namespace orvel::services::authentictime::datatypes
