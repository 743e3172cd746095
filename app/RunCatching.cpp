/*
 * Turns whatever a callback throws into one error log line; the second handler catches thrown
 * objects that do not derive from std::exception.
 */
#include "app/RunCatching.h"

#include <exception>

#include "platform/log/Logging.h"

namespace pnc {

void RunCatching(ara::log::Logger& logger, const char* name, const std::function<void()>& callback) {
    try {
        callback();
    } catch (const std::exception& error) {
        logger.LogError() << name << " FAILED - exception: " << error.what();
    } catch (...) {
        logger.LogError() << name << " FAILED - exception: unknown";
    }
}

}  // namespace pnc
