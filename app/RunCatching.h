#pragma once

#include <functional>

#include "platform/log/Logger.h"

namespace pnc {

// Runs a callback on a thread of the process's own (a timer's), where an
// exception would end the process: what it throws is logged at error level as
// "<name> FAILED - exception: <text>" and goes no further, so that a cyclic
// timer goes on with its next period.
void RunCatching(ara::log::Logger& logger, const char* name, const std::function<void()>& callback);

}  // namespace pnc
