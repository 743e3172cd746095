#pragma once

#include <cstdint>

#include "platform/com/serialization/Wire_type.h"

namespace rin::com::someip::serialization {

// The two bytes that precede a TLV member, in wire order: a reserved bit, the
// three-bit wire type and the four high bits of the data id, then the eight
// low bits of the data id.
class Tlv_tag {
public:
    constexpr Tlv_tag(std::uint8_t high, std::uint8_t low) : m_high(high), m_low(low) {}

    constexpr std::uint8_t High() const { return m_high; }
    constexpr std::uint8_t Low() const { return m_low; }
    constexpr Wire_type WireType() const { return static_cast<Wire_type>((m_high >> 4) & 0x07); }
    constexpr std::uint16_t DataId() const { return static_cast<std::uint16_t>(((m_high & 0x0F) << 8) | m_low); }

private:
    std::uint8_t m_high;
    std::uint8_t m_low;
};

}  // namespace rin::com::someip::serialization
