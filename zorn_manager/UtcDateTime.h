#pragma once

#include <chrono>
#include <optional>

#include "platform/zorn/format/DateTime.h"

namespace pnc::pnc_zorn {

// The zorn date-time of a time point: its UTC calendar fields with the
// milliseconds and the offset "+00:00", which names that same instant in every
// time zone of the ECU. Nothing when the C library cannot convert the time.
std::optional<zorn::format::DateTime> UtcDateTime(const std::chrono::system_clock::time_point& time);

}  // namespace pnc::pnc_zorn
