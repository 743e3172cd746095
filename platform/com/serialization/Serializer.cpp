/*
 * Appends big-endian values to a growing byte vector. A length is known only after its content, so
 * BeginLengthField reserves zero bytes and EndLengthField overwrites them, given the same position
 * and size.
 */
#include "platform/com/serialization/Serializer.h"

namespace rin::com::someip::serialization {

void Serializer::WriteUint8(std::uint8_t value) { m_bytes.push_back(value); }

void Serializer::WriteBytes(const std::uint8_t* data, std::size_t size) {
    if (size != 0) {
        m_bytes.insert(m_bytes.end(), data, data + size);
    }
}

void Serializer::WriteInteger(std::uint64_t value, std::size_t size) {
    for (std::size_t shift = size; shift-- > 0;) {
        m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * shift)));
    }
}

std::size_t Serializer::BeginLengthField(std::size_t size) {
    const std::size_t position = m_bytes.size();
    m_bytes.resize(position + size, 0);
    return position;
}

void Serializer::EndLengthField(std::size_t position, std::size_t size) {
    const std::uint64_t length = m_bytes.size() - position - size;
    // For one byte, a length of 255 passes, while 256 >> 8 leaves 1 and throws. Eight bytes are
    // excluded first because shifting a 64-bit value by 64 is undefined.
    if (size < 8 && length >> (8 * size) != 0) {
        throw Serialization_error("Calculated record length does not fit into configured length field");
    }
    for (std::size_t i = 0; i < size; ++i) {
        m_bytes[position + i] = static_cast<std::uint8_t>(length >> (8 * (size - 1 - i)));
    }
}

}  // namespace rin::com::someip::serialization
