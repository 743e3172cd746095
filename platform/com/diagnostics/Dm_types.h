#pragma once

#include <cstdint>

namespace rin::dm::types {

// Why the diagnostic event manager (re)initialises a monitor.
using InitMonitorReasonType = std::uint8_t;
// What a monitor reports: 0 passed, 1 failed.
using MonitorActionType = std::uint8_t;
// A UDS negative response code.
using UDSResponseCodeType = std::uint8_t;

}  // namespace rin::dm::types
