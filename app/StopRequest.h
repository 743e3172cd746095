#pragma once

#include <chrono>

namespace pnc {

// The process's request to stop: raised by the stop signals' handler and
// awaited by the main thread's idle loop. Raising sets a lock-free flag and
// writes one byte to a pipe that lives as long as the process, so the idle
// loop wakes at once instead of at the end of its slice, whichever thread the
// signal interrupted.
class StopRequest {
public:
    StopRequest() = delete;

    // Async-signal-safe.
    static void Raise() noexcept;
    static bool IsRaised() noexcept;
    // Returns when `slice` has passed or as soon as the request is raised
    // (at once when it already is). Without a pipe it sleeps the slice.
    static void WaitFor(std::chrono::milliseconds slice);
};

}  // namespace pnc
