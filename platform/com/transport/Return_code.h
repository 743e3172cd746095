#pragma once

#include <cstdint>
#include <string>

namespace rin::com::someip {

// The return code byte of the SOME/IP header. E_NOT_REACHABLE and E_TIMEOUT
// never travel in a reply of ours: a proxy reports them for a peer that went
// away and for a reply that did not come in time.
enum class Return_code : std::uint8_t {
    E_OK = 0x00,
    E_NOT_OK = 0x01,
    E_UNKNOWN_SERVICE = 0x02,
    E_UNKNOWN_METHOD = 0x03,
    E_NOT_READY = 0x04,
    E_NOT_REACHABLE = 0x05,
    E_TIMEOUT = 0x06,
    E_WRONG_PROTOCOL_VERSION = 0x07,
    E_WRONG_INTERFACE_VERSION = 0x08,
    E_MALFORMED_MESSAGE = 0x09,
};

// The code's name ("E_MALFORMED_MESSAGE"), or "0x.." for a code without one.
std::string ReturnCodeName(Return_code code);

}  // namespace rin::com::someip
