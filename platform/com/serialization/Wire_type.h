#pragma once

#include <cstddef>
#include <cstdint>

namespace rin::com::someip::serialization {

// The wire type of a TLV member: 0 to 3 are base types of 1, 2, 4 and 8 bytes;
// 4 to 7 are complex types preceded by a length field, whose size is the
// configured one (4 bytes here) for 4, and 1, 2 and 4 bytes for 5, 6 and 7.
enum class Wire_type : std::uint8_t {
    base_8 = 0,
    base_16 = 1,
    base_32 = 2,
    base_64 = 3,
    complex_configured = 4,
    complex_length_8 = 5,
    complex_length_16 = 6,
    complex_length_32 = 7,
};

constexpr std::size_t kConfiguredLengthFieldSize = 4;

constexpr bool IsComplex(Wire_type type) { return static_cast<std::uint8_t>(type) >= 4; }

// The value size of a base wire type, the length field size of a complex one.
constexpr std::size_t WireTypeSize(Wire_type type) {
    switch (type) {
        case Wire_type::base_8: return 1;
        case Wire_type::base_16: return 2;
        case Wire_type::base_32: return 4;
        case Wire_type::base_64: return 8;
        case Wire_type::complex_configured: return kConfiguredLengthFieldSize;
        case Wire_type::complex_length_8: return 1;
        case Wire_type::complex_length_16: return 2;
        case Wire_type::complex_length_32: return 4;
    }
    return 0;
}

// A received wire type fits a member's declared one when both are the same
// base type, or both are complex (the length field size may differ).
constexpr bool WireTypesMatch(Wire_type declared, Wire_type received) {
    return declared == received || (IsComplex(declared) && IsComplex(received));
}

}  // namespace rin::com::someip::serialization
