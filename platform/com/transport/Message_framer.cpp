/*
 * Cuts a byte stream into messages, however the bytes were split on arrival. Bytes of an
 * unfinished message stay in the buffer between calls to Feed, and m_consumed marks how many at
 * its front were already delivered.
 */
#include "platform/com/transport/Message_framer.h"

namespace rin::com::someip {

Message_framer::Message_framer(std::size_t maxPayloadSize) : m_maxPayloadSize(maxPayloadSize) {}

// On failure, messages completed earlier in the same call remain in `messages`, and the bad header
// is not skipped.
bool Message_framer::Feed(const std::uint8_t* data, std::size_t size, std::vector<Message>& messages,
                          std::string& error) {
    m_buffer.insert(m_buffer.end(), data, data + size);
    while (m_buffer.size() - m_consumed >= Message::kHeaderSize) {
        const std::uint8_t* header = m_buffer.data() + m_consumed;
        std::int64_t payloadSize = 0;
        Message message = Message::DecodeHeader(header, payloadSize);
        if (payloadSize < 0) {
            error = "length field below the 8 header bytes it covers";
            return false;
        }
        // Checked from the header alone, before the payload is awaited, so an oversized
        // announcement never makes the buffer grow to match.
        if (static_cast<std::uint64_t>(payloadSize) > m_maxPayloadSize) {
            error = "message of " + std::to_string(payloadSize) + " payload bytes exceeds the cap of " +
                    std::to_string(m_maxPayloadSize);
            return false;
        }
        const std::size_t total = Message::kHeaderSize + static_cast<std::size_t>(payloadSize);
        // With 4 payload bytes the total is 20; if 18 have arrived, they wait for the next call.
        if (m_buffer.size() - m_consumed < total) {
            break;
        }
        message.payload.assign(header + Message::kHeaderSize, header + total);
        messages.push_back(std::move(message));
        m_consumed += total;
    }
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
    } else if (m_consumed > m_buffer.size() / 2) {
        // Moving the rest only once over half is consumed avoids shifting bytes after every
        // message.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_consumed));
        m_consumed = 0;
    }
    return true;
}

}  // namespace rin::com::someip
