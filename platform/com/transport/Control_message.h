#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rin::com::someip {

// The layer's own control messages, for event subscription. They are ordinary
// SOME/IP requests to the service, on method ids that no service interface
// uses (0x7FF0 to 0x7FFF), so a capture shows them as well-formed messages:
//
//   subscribe     REQUEST, method id 0x7FF0, payload: the event id (2 bytes,
//                 big-endian, with the high bit set as in a notification)
//   unsubscribe   REQUEST, method id 0x7FF1, same payload
//
// Acknowledgment: a RESPONSE with return code E_OK and no payload. An event the
// service does not have is answered with ERROR / E_UNKNOWN_METHOD, a payload
// that is not two bytes with ERROR / E_MALFORMED_MESSAGE. After acknowledging a
// subscription to a field's notifier, the service sends the field's current
// value as one NOTIFICATION, so every subscriber starts from the current value.
// Subscriptions belong to the connection: they end with it.
class Control_message {
public:
    static constexpr std::uint16_t kSubscribeMethodId = 0x7FF0;
    static constexpr std::uint16_t kUnsubscribeMethodId = 0x7FF1;

    static bool IsControl(std::uint16_t methodId) { return methodId >= kSubscribeMethodId && methodId < 0x8000; }

    static std::vector<std::uint8_t> EventPayload(std::uint16_t eventId);
    // Nothing when the payload is not exactly one event id.
    static std::optional<std::uint16_t> ParseEventPayload(const std::vector<std::uint8_t>& payload);
};

}  // namespace rin::com::someip
