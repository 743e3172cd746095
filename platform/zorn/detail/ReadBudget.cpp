#include "platform/zorn/detail/ReadBudget.h"

#include <algorithm>

namespace zorn::detail {

ReadBudget::ReadBudget(std::size_t unitsPerSecond, std::size_t burstUnits, Clock::time_point start)
    : m_unitsPerSecond(std::max<std::size_t>(unitsPerSecond, 1)), m_burst(TimeOf(burstUnits)), m_full(start) {}

ReadBudget::Clock::duration ReadBudget::Spend(std::size_t units, Clock::time_point now) {
    m_full = std::max(m_full, now) + TimeOf(units);
    return std::max(m_full - now - m_burst, Clock::duration::zero());
}

ReadBudget::Clock::duration ReadBudget::TimeOf(std::size_t units) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(units) / static_cast<double>(m_unitsPerSecond)));
}

}  // namespace zorn::detail
