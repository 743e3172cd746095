#pragma once

#include "platform/log/Logging.h"

namespace rin::com {

// The log context of the SOME/IP layer.
inline ara::log::Logger& ComLog() {
    static ara::log::Logger& logger = ara::log::CreateLogger("COM", "SOME/IP binding");
    return logger;
}

}  // namespace rin::com
