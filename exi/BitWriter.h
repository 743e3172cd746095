#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exi/EventCode.h"

namespace pnc::pnc_common {

class ElementType;

// Appends bit-packed values, most significant bit first, with no alignment.
// The last byte keeps zero bits where nothing was written.
class BitWriter {
public:
    // Each appends the low n bits of value; false (nothing written) when n is 0.
    bool write(std::uint8_t value, std::uint8_t n);
    bool write(std::uint32_t value, std::uint8_t n);
    bool write(EventCode event_code);
    // The EXI character value of `value` for `type`: its length prefix, then its
    // octets. Throws ValueWriterException (the length octets may already be
    // written then); true when anything was written.
    bool write(const std::string& value, const ElementType* type);
    // Whole octets, 8 bits each, copied at once where the stream stands on a
    // byte boundary.
    void write_octets(const char* octets, std::size_t count);
    // Room for `bytes` bytes before the buffer grows.
    void reserve(std::size_t bytes);

    std::vector<std::uint8_t> get_buffer() const&;
    // Hands the bytes over without a copy.
    std::vector<std::uint8_t> get_buffer() &&;

private:
    void append_bits(std::uint32_t value, unsigned n);

    std::vector<std::uint8_t> m_buffer;
    std::uint8_t m_free_bits = 8;
    std::uint8_t m_current_byte = 0;
    bool m_need_new_byte = true;
    std::size_t m_byte_index = 0;
};

}  // namespace pnc::pnc_common
