#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "generated/immobilizer/DT_Immobilizer_notifications_type.h"
#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::immobilizer::datatypes {

// One element of the Immobilizer service's notifications field.
struct DT_notifications_struct {
    using Tlv_tag = rin::com::someip::serialization::Tlv_tag;

    nuva::com::optional<DT_Immobilizer_notifications_type> notificationType;
    nuva::com::optional<std::uint32_t> notificationValue;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}};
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
        visitor(self.notificationType, tags[0]);
        visitor(self.notificationValue, tags[1]);
    }
};

}  // namespace orvel::services::immobilizer::datatypes
