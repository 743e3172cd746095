/*
 * Puts the bit position and the offending byte in front of the caller's message; the byte appears
 * as a character, so 0x41 reads as A.
 */
#include "exi/BitReaderException.h"

namespace pnc::pnc_common {

BitReaderException::BitReaderException(const std::string& message, std::uint64_t bit_pos, std::uint8_t byte_value)
    : Exception(Exception::build_what(build_what(bit_pos, byte_value), message)) {}

std::string BitReaderException::build_what(std::uint64_t bit_pos, std::uint8_t byte_value) {
    return "BitReaderException:BitPos=" + std::to_string(bit_pos) +
           ";ByteValue=" + std::string(1, static_cast<char>(byte_value));
}

}  // namespace pnc::pnc_common
