/*
 * Hands start-up settings to the LogSink and keeps one Logger per context in a map guarded by a
 * mutex.
 */
#include "platform/log/Logging.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/log/LogSink.h"

namespace ara::log {
namespace {

// Never destroyed: threads that outlive main may still log while statics go.
std::mutex& RegistryMutex() {
    // Made on first use, so static initializers in other files can already create loggers.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<std::string, std::unique_ptr<Logger>>& Registry() {
    static auto* loggers = new std::map<std::string, std::unique_ptr<Logger>>;
    return *loggers;
}

}  // namespace

void InitLogging(const std::string& applicationId, const std::string& /*description*/, LogLevel level,
                 LogMode /*mode*/, const std::string& /*directoryPath*/) {
    LogSink& sink = LogSink::Instance();
    sink.SetApplicationId(applicationId);
    sink.SetThreshold(ConfiguredLevel(level));
}

Logger& CreateLogger(const std::string& context, const std::string& description) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // A new context gets an empty slot here, filled below. For a known context the description
    // passed now is ignored: the first one stays.
    auto& slot = Registry()[context];
    if (!slot) {
        slot = std::make_unique<Logger>(context, description);
    }
    return *slot;
}

Logger& DefaultLogger() { return CreateLogger("DFLT", "PnC Application"); }

}  // namespace ara::log
