#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "generated/plugandchargetreladapter/DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode.h"
#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::plugandchargetreladapter::datatypes {

// One unknown root CA certificate report result: the record id and its response code.
struct DT_reportUnknownRootCertificates_struct {
    using Tlv_tag = rin::com::someip::serialization::Tlv_tag;

    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode> responseCode;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x20, 0x01}};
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
        visitor(self.responseCode, tags[1]);
    }
};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
