#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/log/LogLevel.h"

namespace ara::log {

// One log message under construction; the line is written when the stream is
// destroyed, i.e. at the end of the full expression `logger.LogInfo() << ...`.
class LogStream {
public:
    LogStream(std::string context, LogLevel level, bool enabled);
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    LogStream(LogStream&& other) noexcept;
    LogStream& operator=(LogStream&&) = delete;

    LogStream& operator<<(const std::string& value);
    LogStream& operator<<(std::string_view value);
    LogStream& operator<<(const char* value);
    LogStream& operator<<(char value);
    LogStream& operator<<(bool value);
    // 8-bit integers print as numbers, not characters.
    LogStream& operator<<(std::int8_t value);
    LogStream& operator<<(std::uint8_t value);
    LogStream& operator<<(const void* value);

    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
    LogStream& operator<<(T value) {
        if (m_enabled) {
            if constexpr (std::is_enum_v<T>) {
                m_text << static_cast<long long>(value);
            } else {
                m_text << value;
            }
        }
        return *this;
    }

private:
    std::string m_context;
    LogLevel m_level;
    bool m_enabled;
    std::ostringstream m_text;
};

}  // namespace ara::log
