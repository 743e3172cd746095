#pragma once

#include <string>

#include "platform/log/LogStream.h"

namespace ara::log {

// A named logging context ("MCPM", "SMPN", ...). Loggers live for the whole
// process; get them from CreateLogger, never construct them directly.
class Logger {
public:
    Logger(std::string context, std::string description);

    LogStream LogFatal() const;
    LogStream LogError() const;
    LogStream LogWarn() const;
    LogStream LogInfo() const;
    LogStream LogDebug() const;
    LogStream LogVerbose() const;
    LogStream WithLevel(LogLevel level) const;
    bool IsEnabled(LogLevel level) const;

    const std::string& Context() const { return m_context; }
    const std::string& Description() const { return m_description; }

private:
    std::string m_context;
    std::string m_description;
};

}  // namespace ara::log
