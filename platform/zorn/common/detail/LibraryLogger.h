#pragma once

#include "platform/log/Logger.h"

namespace zorn::detail {

// The log context of the REST library itself ("ZORN").
ara::log::Logger& LibraryLogger();

}  // namespace zorn::detail
