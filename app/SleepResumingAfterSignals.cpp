/*
 * Repeats nanosleep with the unslept remainder for as long as signals interrupt it.
 */
#include "app/SleepResumingAfterSignals.h"

#include <cerrno>
#include <ctime>

namespace pnc {

void SleepResumingAfterSignals(std::chrono::milliseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec remaining{};
    remaining.tv_sec = static_cast<time_t>(seconds.count());
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a tv_nsec of a full second.
    remaining.tv_nsec = static_cast<long>(std::chrono::nanoseconds(duration - seconds).count());
    timespec request{};
    do {
        request = remaining;
    } while (nanosleep(&request, &remaining) != 0 && errno == EINTR);
}

}  // namespace pnc
