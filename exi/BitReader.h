#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pnc::pnc_common {

// Reads a bit-packed stream forward, most significant bit of each byte first.
// Reading past the end, 0 bits, more than 32 bits at once or 0 bytes throws
// std::invalid_argument before anything is consumed; an unprintable byte in a
// printable read throws BitReaderException.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& buffer);
    explicit BitReader(std::vector<std::uint8_t>&& buffer);

    // The next n bits (1..32) as a number, first bit most significant.
    std::uint32_t read_bits(unsigned n);
    // The next n bytes (n >= 1) wherever the stream stands; with `printable`
    // every byte must lie in 0x20..0x7E.
    std::string read_bytes(unsigned n, bool printable);
    // The n bits of `byte` that start `offset` bits below its top bit;
    // advances the reader by n bits. Needs offset + n <= 8.
    std::uint8_t read_byte(std::uint8_t byte, std::uint8_t n, std::uint8_t offset);

    void validate_requested_num_bits(unsigned n) const;
    void validate_requested_uint32(unsigned n) const;

    // Advances by n bits without reading.
    void update_offsets(std::uint8_t n);
    // Absolute position in bits.
    std::uint64_t get_pos() const;

private:
    std::uint64_t remaining_bits() const;
    [[noreturn]] static void throw_bit_count(std::uint64_t requested, std::uint64_t remaining);

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_byte_pos = 0;
    std::uint8_t m_bit_offset = 0;
};

}  // namespace pnc::pnc_common
