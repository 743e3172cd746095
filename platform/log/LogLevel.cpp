/*
 * Translates between log levels and their names. LevelNamed does the lookup for both readers:
 * ParseLevel falls back silently, while ConfiguredLevel takes its text from the settings and
 * complains once about a name it does not know.
 */
#include "platform/log/LogLevel.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <optional>

#include "platform/settings/Settings.h"

namespace ara::log {

// The names must stay lower case, since LevelNamed compares lowered text with them.
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::kOff: return "off";
        case LogLevel::kFatal: return "fatal";
        case LogLevel::kError: return "error";
        case LogLevel::kWarn: return "warn";
        case LogLevel::kInfo: return "info";
        case LogLevel::kDebug: return "debug";
        case LogLevel::kVerbose: return "verbose";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "unknow";
}

namespace {

constexpr LogLevel kLevels[] = {LogLevel::kOff,  LogLevel::kFatal, LogLevel::kError,  LogLevel::kWarn,
                                LogLevel::kInfo, LogLevel::kDebug, LogLevel::kVerbose};

// Takes a copy to lower in place: "WARN" becomes "warn" and gives kWarn. Blanks are not trimmed,
// so "warn " names no level.
std::optional<LogLevel> LevelNamed(std::string text) {
    // The unsigned char matters: std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    for (LogLevel level : kLevels) {
        if (text == LevelName(level)) {
            return level;
        }
    }
    return std::nullopt;
}

}  // namespace

LogLevel ParseLevel(const std::string& text, LogLevel fallback) { return LevelNamed(text).value_or(fallback); }

LogLevel ConfiguredLevel(LogLevel fallback) {
    const std::string text = pnc::platform::Settings::LogLevel();
    // An empty setting counts as not set and brings no warning.
    if (text.empty()) {
        return fallback;
    }
    const auto level = LevelNamed(text);
    if (!level) {
        static std::once_flag warned;
        std::call_once(warned, [&] {
            // Written straight to standard error: LogSink's constructor calls this function, so
            // logging here would enter the sink's own initialization again.
            std::cerr << "PNC_LOG_LEVEL \"" << text << "\" is no log level (error, warn, info, debug); using "
                      << LevelName(fallback) << std::endl;
        });
    }
    return level.value_or(fallback);
}

}  // namespace ara::log
