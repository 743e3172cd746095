#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/transport/Message.h"

namespace rin::com::someip {

// Cuts a byte stream into messages. A length field below the 8 header bytes
// it covers, or announcing a payload above the cap, breaks the stream: there
// is no way to find the next message after it.
class Message_framer {
public:
    explicit Message_framer(std::size_t maxPayloadSize);

    // Adds received bytes and appends every message they complete to `messages`.
    // False, with the reason in `error`, when the stream is broken.
    bool Feed(const std::uint8_t* data, std::size_t size, std::vector<Message>& messages, std::string& error);
    // Bytes of a message that has not come whole yet are held.
    bool HasPartial() const { return m_consumed < m_buffer.size(); }

private:
    std::size_t m_maxPayloadSize;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_consumed = 0;
};

}  // namespace rin::com::someip
