/*
 * Creates the library's logger on the first call and returns that same one afterwards.
 */
#include "platform/zorn/common/detail/LibraryLogger.h"

#include "platform/log/Logging.h"

namespace zorn::detail {

ara::log::Logger& LibraryLogger() {
    static ara::log::Logger& logger = ara::log::CreateLogger("ZORN", "Zorn REST library");
    return logger;
}

}  // namespace zorn::detail
