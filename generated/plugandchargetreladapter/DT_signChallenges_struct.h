#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "generated/plugandchargetreladapter/DT_PlugAndChargeTrelAdapter_signChallenges_errorCode.h"
#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::plugandchargetreladapter::datatypes {

// One challenge signature result: the record id, the signature and its error code.
struct DT_signChallenges_struct {
    using Tlv_tag = rin::com::someip::serialization::Tlv_tag;

    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<unsigned char>> data;
    nuva::com::optional<DT_PlugAndChargeTrelAdapter_signChallenges_errorCode> errorCode;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}, Tlv_tag{0x20, 0x02}};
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
        visitor(self.id, tags[0]);
        visitor(self.data, tags[1]);
        visitor(self.errorCode, tags[2]);
    }
};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
