#pragma once

#include <cstdint>
#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A bit-level read failure, naming the bit position and the byte involved.
class BitReaderException : public Exception {
public:
    BitReaderException(const std::string& message, std::uint64_t bit_pos, std::uint8_t byte_value);

    // "BitReaderException:BitPos=<decimal>;ByteValue=<the byte as one character>"
    static std::string build_what(std::uint64_t bit_pos, std::uint8_t byte_value);
};

}  // namespace pnc::pnc_common
