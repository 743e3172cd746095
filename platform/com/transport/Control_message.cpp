/*
 * Turns an event id into the two-byte big-endian payload of a subscription message and back, so
 * 0x8005 travels as 0x80 0x05; another payload size yields nothing.
 */
#include "platform/com/transport/Control_message.h"

namespace rin::com::someip {

std::vector<std::uint8_t> Control_message::EventPayload(std::uint16_t eventId) {
    return {static_cast<std::uint8_t>(eventId >> 8), static_cast<std::uint8_t>(eventId)};
}

std::optional<std::uint16_t> Control_message::ParseEventPayload(const std::vector<std::uint8_t>& payload) {
    if (payload.size() != 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>((payload[0] << 8) | payload[1]);
}

}  // namespace rin::com::someip
