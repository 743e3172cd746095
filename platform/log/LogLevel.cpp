#include "platform/log/LogLevel.h"

namespace ara::log {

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
    return "unknow";
}

LogLevel ParseLevel(const std::string& text, LogLevel fallback) {
    for (LogLevel level : {LogLevel::kOff, LogLevel::kFatal, LogLevel::kError, LogLevel::kWarn, LogLevel::kInfo,
                           LogLevel::kDebug, LogLevel::kVerbose}) {
        if (text == LevelName(level)) {
            return level;
        }
    }
    return fallback;
}

}  // namespace ara::log
