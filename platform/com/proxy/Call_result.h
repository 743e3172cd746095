#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/transport/Return_code.h"

namespace rin::com::someip {

// How a call ended: E_OK with the reply payload; the return code and payload
// of an error reply; E_NOT_REACHABLE when the connection ended first; E_TIMEOUT
// when no reply came within the deployment's timeout.
struct Call_result {
    Return_code code;
    std::vector<std::uint8_t> payload;
};

}  // namespace rin::com::someip
