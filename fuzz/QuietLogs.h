#pragma once

#include <cstdlib>
#include <string>

#include "platform/log/Logging.h"

namespace pnc::fuzz {

// For a target's LLVMFuzzerInitialize: the failure log lines of millions of
// inputs would only slow the run down.
inline void QuietLogs(const std::string& description) {
    setenv("PNC_LOG_LEVEL", "off", 1);
    ara::log::InitLogging("PNC", description, ara::log::LogLevel::kOff, ara::log::LogMode::kConsole, "");
}

}  // namespace pnc::fuzz
