/*
 * Packs codes and octets into a growing byte vector, most significant bit first. The bit-sized
 * write overloads go through append_bits, which fills the last byte and opens a new one on demand,
 * while write_octets copies whole octets without that loop. Both paths share the free-bit count,
 * the cached last byte and the new-byte flag, and must leave them in step with the buffer so that
 * either can follow the other.
 */
#include "exi/BitWriter.h"

#include <algorithm>
#include <stdexcept>

#include "exi/ValueWriter.h"

namespace pnc::pnc_common {

bool BitWriter::write(std::uint8_t value, std::uint8_t n) {
    if (n == 0) {
        return false;
    }
    append_bits(value, n);
    return true;
}

bool BitWriter::write(std::uint32_t value, std::uint8_t n) {
    if (n == 0) {
        return false;
    }
    append_bits(value, n);
    return true;
}

bool BitWriter::write(EventCode event_code) {
    if (event_code.bit_count == 0) {
        return false;
    }
    append_bits(event_code.code, event_code.bit_count);
    return true;
}

bool BitWriter::write(const std::string& value, const ElementType* type) {
    // The length prefix is at least one octet, so something is always written.
    ValueWriter().write_value(value, type, *this);
    return true;
}

void BitWriter::write_octets(const char* octets, std::size_t count) {
    if (count == 0) {
        return;
    }
    const auto* from = reinterpret_cast<const std::uint8_t*>(octets);
    if (m_need_new_byte || m_free_bits == 0) {
        m_buffer.insert(m_buffer.end(), from, from + count);
        // m_free_bits can still be its initial 8 here, so the flag has to be set for the next
        // append to open a new byte instead of writing into the last octet.
        m_need_new_byte = true;
    } else {
        // Each octet fills the free low bits of the last byte and the top of the next.
        const unsigned used = 8u - m_free_bits;
        const std::size_t last = m_buffer.size() - 1;
        m_buffer.resize(m_buffer.size() + count);
        // Taken after the resize, which may move the buffer.
        std::uint8_t* to = m_buffer.data() + last;
        // With 3 bits free, used is 5: octet 0xFF puts 111 here and 11111000 in the following
        // byte, and 3 bits are free again.
        to[0] = static_cast<std::uint8_t>(to[0] | (from[0] >> used));
        for (std::size_t i = 1; i < count; ++i) {
            to[i] = static_cast<std::uint8_t>((from[i - 1] << m_free_bits) | (from[i] >> used));
        }
        to[count] = static_cast<std::uint8_t>(from[count - 1] << m_free_bits);
    }
    m_byte_index = m_buffer.size() - 1;
    // append_bits stores this cached byte back over the last one, so a stale copy would wipe the
    // octet bits just written.
    m_current_byte = m_buffer.back();
}

void BitWriter::reserve(std::size_t bytes) { m_buffer.reserve(bytes); }

std::vector<std::uint8_t> BitWriter::get_buffer() const& { return m_buffer; }

std::vector<std::uint8_t> BitWriter::get_buffer() && { return std::move(m_buffer); }

void BitWriter::append_bits(std::uint32_t value, unsigned n) {
    // With n up to 32 the shift below stays under 32; a larger n could shift by the full width of
    // value, which is undefined.
    if (n > 32) {
        throw std::invalid_argument("BitWriter: at most 32 bits at once, asked for " + std::to_string(n));
    }
    unsigned left = n;
    while (left > 0) {
        if (m_need_new_byte || m_free_bits == 0) {
            m_buffer.push_back(0);
            m_byte_index = m_buffer.size() - 1;
            m_current_byte = 0;
            m_free_bits = 8;
            m_need_new_byte = false;
        }
        const unsigned take = std::min<unsigned>(left, m_free_bits);
        // Takes the highest bits still unwritten. For 101101 with n = 6 and 2 bits free, the first
        // pass writes 10, the second opens a byte and writes 1101 at its top, giving 0xD0.
        const unsigned chunk = (value >> (left - take)) & ((1u << take) - 1u);
        m_current_byte = static_cast<std::uint8_t>(m_current_byte | (chunk << (m_free_bits - take)));
        m_free_bits = static_cast<std::uint8_t>(m_free_bits - take);
        left -= take;
        m_buffer[m_byte_index] = m_current_byte;
        if (m_free_bits == 0) {
            m_need_new_byte = true;
        }
    }
}

}  // namespace pnc::pnc_common
