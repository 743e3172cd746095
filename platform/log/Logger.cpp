/*
 * Pairs a logger's context with a level to make a LogStream, every level method going through
 * WithLevel, which asks the process-wide LogSink whether that level is enabled.
 */
#include "platform/log/Logger.h"

#include "platform/log/LogSink.h"

namespace ara::log {

Logger::Logger(std::string context, std::string description)
    : m_context(std::move(context)), m_description(std::move(description)) {}

// The sink is asked when the stream is made, so each line gets the threshold in force at its
// start.
LogStream Logger::WithLevel(LogLevel level) const { return LogStream(m_context, level, IsEnabled(level)); }

bool Logger::IsEnabled(LogLevel level) const { return LogSink::Instance().Enabled(level); }

LogStream Logger::LogFatal() const { return WithLevel(LogLevel::kFatal); }
LogStream Logger::LogError() const { return WithLevel(LogLevel::kError); }
LogStream Logger::LogWarn() const { return WithLevel(LogLevel::kWarn); }
LogStream Logger::LogInfo() const { return WithLevel(LogLevel::kInfo); }
LogStream Logger::LogDebug() const { return WithLevel(LogLevel::kDebug); }
LogStream Logger::LogVerbose() const { return WithLevel(LogLevel::kVerbose); }

}  // namespace ara::log
