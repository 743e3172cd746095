#pragma once

#include <string>

namespace ara::log {

// The present moment as every line is stamped with it: 2026-12-17T17:59:37.483Z.
std::string UtcTimestamp();

}  // namespace ara::log
