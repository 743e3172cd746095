#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/LogLevel.h"

namespace ara::log {

// For tests: while it exists, every log line (also below the threshold) is
// recorded here as well, so exact texts can be asserted.
class CaptureSink {
public:
    struct Line {
        std::string context;
        LogLevel level;
        std::string text;
    };

    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    std::vector<Line> Lines() const;
    // True when some line's text equals `text`.
    bool Contains(const std::string& text) const;
    // True when some line's text contains `fragment`.
    bool ContainsFragment(const std::string& fragment) const;
    // How many lines have exactly this text.
    std::size_t Count(const std::string& text) const;
    void Clear();

private:
    friend class LogSink;
    void Record(const std::string& context, LogLevel level, const std::string& text);

    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace ara::log
