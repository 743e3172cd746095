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
    // Reads the caller's bytes in place; they must outlive the reader.
    BitReader(const std::uint8_t* data, std::size_t size);
    // A copy would read the original's bytes, which may go first.
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // The next n bits (1..32) as a number, first bit most significant.
    std::uint32_t read_bits(unsigned n);
    // The next n bytes (n >= 1) wherever the stream stands; with `printable`
    // every byte must lie in 0x20..0x7E.
    std::string read_bytes(unsigned n, bool printable);
    // The same into `into`, whose storage is reused.
    void read_bytes(unsigned n, bool printable, std::string& into);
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

    // Empty when the reader reads the caller's bytes in place.
    std::vector<std::uint8_t> m_buffer;
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_byte_pos = 0;
    std::uint8_t m_bit_offset = 0;
};

}  // namespace pnc::pnc_common
