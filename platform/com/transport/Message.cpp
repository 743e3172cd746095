/*
 * Converts a message between its fields and the bytes on the stream, with multi-byte numbers in
 * big-endian order. Encode and DecodeHeader must keep the same field order and offsets, since each
 * reads what the other writes. DecodeHeader leaves the payload to its caller.
 */
#include "platform/com/transport/Message.h"

namespace rin::com::someip {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

std::uint16_t Get16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]); }

}  // namespace

std::vector<std::uint8_t> Message::Encode() const {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    Put16(out, serviceId);
    Put16(out, methodId);
    // A payload of 4 bytes gives a length of 12, since the second half of the header is counted
    // too.
    const auto length = static_cast<std::uint32_t>(kLengthCoveredHeader + payload.size());
    Put16(out, static_cast<std::uint16_t>(length >> 16));
    Put16(out, static_cast<std::uint16_t>(length));
    Put16(out, clientId);
    Put16(out, sessionId);
    out.push_back(protocolVersion);
    out.push_back(interfaceVersion);
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(static_cast<std::uint8_t>(returnCode));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The caller must provide 16 readable bytes.
Message Message::DecodeHeader(const std::uint8_t* header, std::int64_t& payloadSize) {
    Message message;
    message.serviceId = Get16(header);
    message.methodId = Get16(header + 2);
    const std::uint32_t length = (static_cast<std::uint32_t>(Get16(header + 4)) << 16) | Get16(header + 6);
    // Computed in 64 signed bits so that a length of 5 gives -3, which the caller can detect,
    // instead of wrapping to a huge size.
    payloadSize = static_cast<std::int64_t>(length) - kLengthCoveredHeader;
    message.clientId = Get16(header + 8);
    message.sessionId = Get16(header + 10);
    message.protocolVersion = header[12];
    message.interfaceVersion = header[13];
    message.type = static_cast<Message_type>(header[14]);
    message.returnCode = static_cast<Return_code>(header[15]);
    return message;
}

// The copied client and session ids let the requester match the reply to its call. The payload
// stays empty for the caller to fill.
Message Message::Reply(Message_type replyType, Return_code code) const {
    Message reply;
    reply.serviceId = serviceId;
    reply.methodId = methodId;
    reply.clientId = clientId;
    reply.sessionId = sessionId;
    reply.protocolVersion = kProtocolVersion;
    reply.interfaceVersion = interfaceVersion;
    reply.type = replyType;
    reply.returnCode = code;
    return reply;
}

}  // namespace rin::com::someip
