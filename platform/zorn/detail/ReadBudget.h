#pragma once

#include <chrono>
#include <cstddef>

namespace zorn::detail {

// How much work a peer may make a reader do, however fast it sends: the
// reader spends units for what it took, the budget grows back at a steady
// rate up to a burst, and a reader that spent more than it had waits before
// it reads on, while the peer's bytes wait in the socket.
class ReadBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Full at `start`.
    ReadBudget(std::size_t unitsPerSecond, std::size_t burstUnits, Clock::time_point start);

    // Spends `units` at `now`; how long the reader waits before it reads on,
    // zero while the budget covers them.
    Clock::duration Spend(std::size_t units, Clock::time_point now);

private:
    Clock::duration TimeOf(std::size_t units) const;

    const std::size_t m_unitsPerSecond;
    // How long the budget takes to grow back from empty to full.
    const Clock::duration m_burst;
    // When the budget is full again, counting every unit spent so far.
    Clock::time_point m_full;
};

}  // namespace zorn::detail
