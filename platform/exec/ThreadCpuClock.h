#pragma once

#include <chrono>

namespace pnc::platform {

// The CPU time the calling thread has used, as a steady clock of its own:
// what a piece of work cost the process, however long the thread waited for
// a core meanwhile.
class ThreadCpuClock {
public:
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

}  // namespace pnc::platform
