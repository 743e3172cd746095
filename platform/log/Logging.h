#pragma once

#include <string>

#include "platform/log/LogLevel.h"
#include "platform/log/Logger.h"

namespace ara::log {

// Sets the application id of every line. The level given here applies unless
// PNC_LOG_LEVEL names one; mode and directory are accepted for the platform's
// signature and ignored (lines always go to standard error).
void InitLogging(const std::string& applicationId, const std::string& description, LogLevel level, LogMode mode,
                 const std::string& directoryPath);

// The logger of a context; the same context gives the same logger. Usable
// before InitLogging.
Logger& CreateLogger(const std::string& context, const std::string& description);

// The application's default logger (context "DFLT").
Logger& DefaultLogger();

}  // namespace ara::log
