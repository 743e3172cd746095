// Feeds arbitrary bytes, as a peer's stream, to the way a service reads its
// control requests: the stream cut into messages as a connection cuts it, and
// each message with a control method id read for the event id it names. Every
// input must end in messages or a clean refusal; each message must travel back
// as the very bytes it came in, an event id that was read as the very payload
// it came from, and the acknowledgment of a request must carry its ids.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/transport/Control_message.h"
#include "platform/com/transport/Message.h"
#include "platform/com/transport/Message_framer.h"

namespace {

using rin::com::someip::Control_message;
using rin::com::someip::Message;

constexpr std::size_t kMaxPayloadSize = 4096;

bool SameRequestIds(const Message& request, const Message& reply) {
    return reply.serviceId == request.serviceId && reply.methodId == request.methodId &&
           reply.clientId == request.clientId && reply.sessionId == request.sessionId &&
           reply.interfaceVersion == request.interfaceVersion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rin::com::someip::Message_framer framer(kMaxPayloadSize);
    std::vector<Message> messages;
    std::string error;
    framer.Feed(data, size, messages, error);
    std::size_t offset = 0;
    for (const auto& message : messages) {
        const std::vector<std::uint8_t> encoded = message.Encode();
        if (encoded.size() > size - offset || !std::equal(encoded.begin(), encoded.end(), data + offset)) {
            std::abort();  // The message does not travel back as the bytes it came in.
        }
        offset += encoded.size();
        if (!Control_message::IsControl(message.methodId)) {
            continue;
        }
        const auto eventId = Control_message::ParseEventPayload(message.payload);
        if (eventId.has_value() != (message.payload.size() == 2) ||
            (eventId && Control_message::EventPayload(*eventId) != message.payload)) {
            std::abort();  // The event id read is not the one the payload names.
        }
        const Message acknowledgment =
            message.Reply(rin::com::someip::Message_type::RESPONSE, rin::com::someip::Return_code::E_OK);
        std::int64_t payloadSize = -1;
        const Message sent = Message::DecodeHeader(acknowledgment.Encode().data(), payloadSize);
        if (payloadSize != 0 || !SameRequestIds(message, sent)) {
            std::abort();  // The acknowledgment does not answer the request.
        }
    }
    return 0;
}
