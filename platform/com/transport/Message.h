#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/transport/Message_type.h"
#include "platform/com/transport/Return_code.h"

namespace rin::com::someip {

// One SOME/IP message: the 16-byte header (message id = service id and
// method or event id; length = 8 + payload size; request id = client id and
// session id; protocol version, interface version, message type, return
// code), then the payload.
struct Message {
    static constexpr std::size_t kHeaderSize = 16;
    // The header bytes that the length field counts besides the payload.
    static constexpr std::uint32_t kLengthCoveredHeader = 8;
    static constexpr std::uint8_t kProtocolVersion = 1;
    // Event ids have the high bit of the method id field set.
    static constexpr std::uint16_t kEventIdFlag = 0x8000;

    std::uint16_t serviceId = 0;
    std::uint16_t methodId = 0;
    std::uint16_t clientId = 0;
    std::uint16_t sessionId = 0;
    std::uint8_t protocolVersion = kProtocolVersion;
    std::uint8_t interfaceVersion = 1;
    Message_type type = Message_type::REQUEST;
    Return_code returnCode = Return_code::E_OK;
    std::vector<std::uint8_t> payload;

    // Header and payload as they go on the stream.
    std::vector<std::uint8_t> Encode() const;

    // The header fields of the 16 bytes at `header`, and the payload size its length field announces
    // (negative when the length field is below the 8 header bytes it must cover).
    static Message DecodeHeader(const std::uint8_t* header, std::int64_t& payloadSize);

    // A reply to this request: same ids and versions, with the given type and return code.
    Message Reply(Message_type replyType, Return_code code) const;
};

}  // namespace rin::com::someip
