#pragma once

#include <string>

#include "platform/log/LogThrottle.h"
#include "platform/log/Logging.h"

namespace rin::com {

// The log context of the SOME/IP layer.
inline ara::log::Logger& ComLog() {
    static ara::log::Logger& logger = ara::log::CreateLogger("COM", "SOME/IP binding");
    return logger;
}

// Logs "<who>: <fault>" as a warning through the throttle that the peers of one service share; the first
// line written after some were held back says how many.
inline void LogPeerFault(ara::log::LogThrottle& faults, const std::string& who, const std::string& fault) {
    if (const auto heldBack = faults.Admit()) {
        ComLog().LogWarn() << who << ": " << fault
                           << (*heldBack > 0 ? " (" + std::to_string(*heldBack) +
                                                   " faults of peers before it were not logged)"
                                             : std::string());
    }
}

}  // namespace rin::com
