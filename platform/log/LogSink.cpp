/*
 * Formats log lines and writes them to standard error through one process-wide object. Write first
 * hands a line to the attached captures, unescaped and whatever its level, then drops it if the
 * threshold excludes it, and otherwise builds the full text and writes it in one piece. One mutex
 * guards the threshold, the application id and the capture list, and is held until the output is
 * flushed.
 */
#include "platform/log/LogSink.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/log/CaptureSink.h"
#include "platform/log/UtcTimestamp.h"

namespace ara::log {
namespace {

// Texts may carry a peer's bytes: control characters are written as escapes,
// so that no text can end its line early or forge one that follows.
std::string EscapeControlCharacters(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        const auto code = static_cast<unsigned char>(character);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. With a signed char they
        // would be negative and fail this test, hence the cast.
        if (code >= 0x20 && code != 0x7f) {
            escaped.push_back(character);
        } else if (character == '\n') {
            escaped.append("\\n");
        } else if (character == '\r') {
            escaped.append("\\r");
        } else if (character == '\t') {
            escaped.append("\\t");
        } else {
            // Room for the backslash, the x, two hex digits and the terminator: byte 0x1b becomes
            // \x1b.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", code);
            escaped.append(hex);
        }
    }
    return escaped;
}

}  // namespace

LogSink& LogSink::Instance() {
    // Never destroyed: threads that outlive main may still log while statics go.
    static auto* sink = new LogSink;
    return *sink;
}

LogSink::LogSink() : m_threshold(ConfiguredLevel(LogLevel::kInfo)) {}

void LogSink::Write(const std::string& context, LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Record takes the capture's mutex while this one is held, so code that holds a capture's
    // mutex must never call into the sink.
    for (CaptureSink* capture : m_captures) {
        capture->Record(context, level, text);
    }
    // Higher numbers are less severe: at threshold kInfo (4) a kDebug (5) line stops here. A
    // threshold of kOff (0) silences everything, as a line at kOff itself is never printed.
    if (level == LogLevel::kOff || static_cast<int>(level) > static_cast<int>(m_threshold)) {
        return;
    }
    std::string line = UtcTimestamp();
    line.append(" ").append(m_applicationId).append(" ").append(context).append(" ");
    line.append(LevelName(level)).append(" ").append(EscapeControlCharacters(text)).append("\n");
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();
}

void LogSink::SetThreshold(LogLevel level) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threshold = level;
}

bool LogSink::Enabled(LogLevel level) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An open capture enables every level, because a stream created disabled would send it
    // nothing.
    return !m_captures.empty() || static_cast<int>(level) <= static_cast<int>(m_threshold);
}

void LogSink::SetApplicationId(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_applicationId = id;
}

void LogSink::Attach(CaptureSink* capture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pointer is not owned: the capture has to detach before it goes away.
    m_captures.push_back(capture);
}

void LogSink::Detach(CaptureSink* capture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captures.erase(std::remove(m_captures.begin(), m_captures.end(), capture), m_captures.end());
}

}  // namespace ara::log
