#pragma once

#include <cstdint>

namespace rin::com::someip {

// The message type byte of the SOME/IP header.
enum class Message_type : std::uint8_t {
    REQUEST = 0x00,
    REQUEST_NO_RETURN = 0x01,
    NOTIFICATION = 0x02,
    RESPONSE = 0x80,
    ERROR = 0x81,
};

}  // namespace rin::com::someip
