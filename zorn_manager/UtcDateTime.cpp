#include "zorn_manager/UtcDateTime.h"

#include <cstdint>
#include <ctime>

namespace pnc::pnc_zorn {

std::optional<zorn::format::DateTime> UtcDateTime(const std::chrono::system_clock::time_point& time) {
    constexpr std::int64_t kPerSecond = 1000000000;
    // Rounded down, so that an instant before 1970 keeps a fraction from 0 to 999 ms; in the count's own
    // width, as the clock's earliest instant has no whole second of nanoseconds below it.
    const std::int64_t nanoseconds = std::chrono::nanoseconds(time.time_since_epoch()).count();
    std::int64_t seconds = nanoseconds / kPerSecond;
    std::int64_t fraction = nanoseconds % kPerSecond;
    if (fraction < 0) {
        fraction += kPerSecond;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    if (::gmtime_r(&whole, &calendar) == nullptr) {
        return std::nullopt;
    }
    const int millisecond = static_cast<int>(fraction / 1000000);
    return zorn::format::DateTime(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour,
                                  calendar.tm_min, calendar.tm_sec, millisecond * 1000, "+00:00");
}

}  // namespace pnc::pnc_zorn
