/*
 * Decodes big-endian integers and length-prefixed sections from a borrowed buffer by moving one
 * read position forward. ReadInteger and ReadBytes check the bytes left before they touch the
 * data, and the other reads go through them.
 */
#include "platform/com/serialization/Deserializer.h"

#include <stdexcept>

namespace rin::com::someip::serialization {

void Deserializer::Require(std::size_t count) const {
    if (count > Remaining()) {
        throw std::out_of_range("Read beyond the end of the data buffer");
    }
}

std::uint64_t Deserializer::ReadInteger(std::size_t size) {
    Require(size);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Earlier bytes move up: 0x12 followed by 0x34 gives 0x1234.
        value = (value << 8) | m_data[m_position + i];
    }
    m_position += size;
    return value;
}

std::uint8_t Deserializer::ReadUint8() { return static_cast<std::uint8_t>(ReadInteger(1)); }

std::uint16_t Deserializer::ReadUint16() { return static_cast<std::uint16_t>(ReadInteger(2)); }

std::uint32_t Deserializer::ReadUint32() { return static_cast<std::uint32_t>(ReadInteger(4)); }

std::uint64_t Deserializer::ReadUint64() { return ReadInteger(8); }

const std::uint8_t* Deserializer::ReadBytes(std::size_t count) {
    Require(count);
    const std::uint8_t* bytes = m_data + m_position;
    m_position += count;
    return bytes;
}

void Deserializer::Skip(std::size_t count) { ReadBytes(count); }

std::size_t Deserializer::ReadLength(std::size_t size) {
    const std::uint64_t length = ReadInteger(size);
    // Compared as 64 bits before the cast, so a narrower size_t cannot cut a huge length down to a
    // plausible one.
    if (length > Remaining()) {
        throw Serialization_error("Length field of " + std::to_string(length) + " bytes exceeds the " +
                                  std::to_string(Remaining()) + " bytes left");
    }
    return static_cast<std::size_t>(length);
}

Deserializer Deserializer::ReadSection(std::size_t lengthFieldSize) {
    const std::size_t length = ReadLength(lengthFieldSize);
    // The section points into the same buffer, and its size ends at the announced length, so
    // nested reads cannot run into the bytes behind it.
    Deserializer section(m_data + m_position, length);
    m_position += length;
    return section;
}

}  // namespace rin::com::someip::serialization
