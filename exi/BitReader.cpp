/*
 * Turns bytes into a forward bit stream whose position is a byte index plus a bit offset of 0 to
 * 7. Bit reads check the whole request first, then collect it piece by piece through read_byte,
 * which moves the position itself. Byte reads make their own check, copy in bulk and move just the
 * byte index, since whole bytes leave the offset unchanged.
 */
#include "exi/BitReader.h"

#include <algorithm>
#include <stdexcept>

#include "exi/BitReaderException.h"

namespace pnc::pnc_common {

// m_data points into the member copy, so m_buffer must stay declared before m_data and must not be
// resized later.
BitReader::BitReader(const std::vector<std::uint8_t>& buffer)
    : m_buffer(buffer), m_data(m_buffer.data()), m_size(m_buffer.size()) {}

BitReader::BitReader(std::vector<std::uint8_t>&& buffer)
    : m_buffer(std::move(buffer)), m_data(m_buffer.data()), m_size(m_buffer.size()) {}

BitReader::BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

std::uint32_t BitReader::read_bits(unsigned n) {
    validate_requested_uint32(n);
    std::uint32_t result = 0;
    unsigned wanted = n;
    while (wanted > 0) {
        const unsigned left_in_byte = 8u - m_bit_offset;
        const auto take = static_cast<std::uint8_t>(std::min(left_in_byte, wanted));
        // Reading 6 bits at offset 5 takes 3 bits, then 3 from the next byte: 101 and 011 give
        // 101011, which is 43.
        result = (result << take) | read_byte(m_data[m_byte_pos], take, m_bit_offset);
        wanted -= take;
    }
    return result;
}

std::string BitReader::read_bytes(unsigned n, bool printable) {
    std::string result;
    read_bytes(n, printable, result);
    return result;
}

void BitReader::read_bytes(unsigned n, bool printable, std::string& result) {
    // 64 bits: a length prefix near 2^32 must not wrap into a small count and
    // make us reserve gigabytes for a stream that cannot hold them.
    const std::uint64_t bits = std::uint64_t{n} * 8u;
    const std::uint64_t remaining = remaining_bits();
    if (bits == 0 || remaining < bits) {
        throw_bit_count(bits, remaining);
    }
    const std::uint8_t* from = m_data + m_byte_pos;
    const unsigned k = m_bit_offset;
    if (k == 0) {
        result.assign(reinterpret_cast<const char*>(from), n);
    } else {
        // At offset k a byte is the low 8 - k bits of one byte and the top k bits of the next.
        result.resize(n);
        const unsigned rest = 8u - k;
        // Distinct buffers: told so, the compiler handles many bytes per step.
        char* __restrict to = result.data();
        const std::uint8_t* __restrict in = from;
        for (unsigned i = 0; i < n; ++i) {
            // For the last i this reads in[n], which exists: at a nonzero offset, n * 8 remaining
            // bits reach into that byte.
            to[i] = static_cast<char>((in[i] << k) | (in[i + 1] >> rest));
        }
    }
    for (unsigned i = 0; printable && i < n; ++i) {
        const auto byte = static_cast<std::uint8_t>(result[i]);
        if (byte < 0x20 || byte > 0x7E) {
            // Moves past the offending byte, so get_pos() - 8 is where that byte began. The reader
            // stays there after the throw.
            m_byte_pos += i + 1;
            throw BitReaderException("Expected printable character but read unprintable", get_pos() - 8, byte);
        }
    }
    m_byte_pos += n;
}

std::uint8_t BitReader::read_byte(std::uint8_t byte, std::uint8_t n, std::uint8_t offset) {
    // offset + n > 8 would shift by a negative count.
    if (n > 8 || offset + n > 8) {
        throw BitReaderException("BitReader::read_byte FAILED", offset, byte);
    }
    // With n = 3 and offset 2 the shift is 3 and the mask 7, so 00101000 yields 5.
    const unsigned shift = 8u - offset - n;
    const unsigned mask = (1u << n) - 1u;
    const auto result = static_cast<std::uint8_t>((byte >> shift) & mask);
    update_offsets(n);
    return result;
}

void BitReader::validate_requested_num_bits(unsigned n) const {
    const std::uint64_t remaining = remaining_bits();
    if (n == 0 || remaining < n) {
        throw_bit_count(n, remaining);
    }
}

void BitReader::validate_requested_uint32(unsigned n) const {
    validate_requested_num_bits(n);
    if (n > 32) {
        // Caps the reported count at 32, the most one call can return, even if the stream holds
        // more.
        throw_bit_count(n, std::min<std::uint64_t>(remaining_bits(), 32));
    }
}

void BitReader::update_offsets(std::uint8_t n) {
    const unsigned advanced = unsigned{m_bit_offset} + n;
    m_byte_pos += advanced / 8u;
    m_bit_offset = static_cast<std::uint8_t>(advanced % 8u);
}

std::uint64_t BitReader::get_pos() const { return std::uint64_t{m_byte_pos} * 8u + m_bit_offset; }

std::uint64_t BitReader::remaining_bits() const {
    const std::uint64_t total = std::uint64_t{m_size} * 8u;
    const std::uint64_t pos = get_pos();
    // update_offsets does not check the end, so a position beyond it must give 0 here instead of
    // wrapping to a huge count.
    return pos < total ? total - pos : 0;
}

void BitReader::throw_bit_count(std::uint64_t requested, std::uint64_t remaining) {
    throw std::invalid_argument("BitReader:Unexpected number of bits to read: " + std::to_string(requested) +
                                ". Remaining bits count: " + std::to_string(remaining));
}

}  // namespace pnc::pnc_common
