#include "zorn_manager/UtcDateTime.h"

#include <ctime>

namespace pnc::pnc_zorn {

std::optional<zorn::format::DateTime> UtcDateTime(const std::chrono::system_clock::time_point& time) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1000000000);
    std::tm calendar{};
    if (::gmtime_r(&seconds, &calendar) == nullptr) {
        return std::nullopt;
    }
    const auto millisecond = static_cast<int>(nanoseconds / 1000000 - 1000 * static_cast<long long>(seconds));
    return zorn::format::DateTime(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour,
                                  calendar.tm_min, calendar.tm_sec, millisecond * 1000, "+00:00");
}

}  // namespace pnc::pnc_zorn
