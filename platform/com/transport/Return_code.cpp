/*
 * Turns a return code into text for messages, falling back to hex for a value that has no
 * enumerator.
 */
#include "platform/com/transport/Return_code.h"

#include <cstdio>

namespace rin::com::someip {

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// added without a name.
std::string ReturnCodeName(Return_code code) {
    switch (code) {
        case Return_code::E_OK: return "E_OK";
        case Return_code::E_NOT_OK: return "E_NOT_OK";
        case Return_code::E_UNKNOWN_SERVICE: return "E_UNKNOWN_SERVICE";
        case Return_code::E_UNKNOWN_METHOD: return "E_UNKNOWN_METHOD";
        case Return_code::E_NOT_READY: return "E_NOT_READY";
        case Return_code::E_NOT_REACHABLE: return "E_NOT_REACHABLE";
        case Return_code::E_TIMEOUT: return "E_TIMEOUT";
        case Return_code::E_WRONG_PROTOCOL_VERSION: return "E_WRONG_PROTOCOL_VERSION";
        case Return_code::E_WRONG_INTERFACE_VERSION: return "E_WRONG_INTERFACE_VERSION";
        case Return_code::E_MALFORMED_MESSAGE: return "E_MALFORMED_MESSAGE";
    }
    // A byte gives two digits, so 0x2a becomes "0x2a": five bytes with the terminating NUL.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(code));
    return text;
}

}  // namespace rin::com::someip
