/*
 * Turns the kernel's CPU time of the calling thread into a chrono time point; only readings of one
 * thread compare.
 */
#include "platform/exec/ThreadCpuClock.h"

#include <time.h>

namespace pnc::platform {

ThreadCpuClock::time_point ThreadCpuClock::now() noexcept {
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return time_point(std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec));
}

}  // namespace pnc::platform
