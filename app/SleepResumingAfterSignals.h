#pragma once

#include <chrono>

namespace pnc {

// Sleeps for `duration` with nanosleep. A signal that interrupts the sleep
// does not shorten it: the rest is slept before returning. Any other failure
// of nanosleep ends the sleep at once.
void SleepResumingAfterSignals(std::chrono::milliseconds duration);

}  // namespace pnc
