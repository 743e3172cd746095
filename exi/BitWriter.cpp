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
    const ValueWriter writer;
    bool written = false;
    for (const std::uint8_t octet : writer.write_length(value, type)) {
        written = write(octet, 8) || written;
    }
    for (const std::uint8_t octet : writer.write(value, type)) {
        written = write(octet, 8) || written;
    }
    return written;
}

std::vector<std::uint8_t> BitWriter::get_buffer() const { return m_buffer; }

void BitWriter::append_bits(std::uint32_t value, unsigned n) {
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
