#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/LogLevel.h"

namespace ara::log {

class CaptureSink;

// Process-wide destination of log lines: standard error, plus any capture
// sinks that tests have open. Each line is written whole under one lock so
// that lines of different threads never interleave. On standard error a
// text's control characters are escaped (\n, \r, \t, \xHH), so every message
// stays one line; capture sinks get the texts as they are.
class LogSink {
public:
    static LogSink& Instance();

    void Write(const std::string& context, LogLevel level, const std::string& text);

    // Lines at a less severe level than this are dropped.
    void SetThreshold(LogLevel level);
    bool Enabled(LogLevel level) const;

    void SetApplicationId(const std::string& id);

private:
    friend class CaptureSink;
    LogSink();
    void Attach(CaptureSink* capture);
    void Detach(CaptureSink* capture);

    mutable std::mutex m_mutex;
    LogLevel m_threshold;
    std::string m_applicationId = "PNC";
    std::vector<CaptureSink*> m_captures;
};

}  // namespace ara::log
