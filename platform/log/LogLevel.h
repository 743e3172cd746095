#pragma once

#include <cstdint>
#include <string>

namespace ara::log {

enum class LogLevel : std::uint8_t { kOff = 0, kFatal = 1, kError = 2, kWarn = 3, kInfo = 4, kDebug = 5, kVerbose = 6 };

enum class LogMode : std::uint8_t { kRemote = 1, kFile = 2, kConsole = 4 };

// The word a log line carries for a level ("error", "warn", "info", "debug").
const char* LevelName(LogLevel level);

// Reads "error", "warn", "info", "debug" (and "off", "fatal", "verbose") in
// any letter case; anything else gives `fallback`.
LogLevel ParseLevel(const std::string& text, LogLevel fallback);
// The level that PNC_LOG_LEVEL names, `fallback` when it is not set. An
// unknown name also gives `fallback`, and says so once on standard error.
LogLevel ConfiguredLevel(LogLevel fallback);

}  // namespace ara::log
