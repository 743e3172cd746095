/*
 * Divides one rate and one burst among the readers alive at the moment. Shares meet only in the
 * atomic reader count; each keeps its own balance, which is brought up to date from the elapsed
 * time whenever it is asked or spent.
 */
#include "platform/zorn/detail/ReadBudget.h"

#include <algorithm>
#include <cmath>

namespace zorn::detail {

ReadBudget::ReadBudget(std::size_t unitsPerSecond, std::size_t burstUnits)
    : m_unitsPerSecond(std::max<std::size_t>(unitsPerSecond, 1)), m_burstUnits(burstUnits) {}

double ReadBudget::ShareOfWhole() const {
    // With the default rate of 262144 units, up to 64 readers get 4096 a second each, and 128
    // readers 2048.
    return 1.0 / static_cast<double>(std::max(m_readers.load(), kShares));
}

ReadBudget::Share::Share(std::shared_ptr<ReadBudget> budget, Clock::time_point now)
    : m_budget(std::move(budget)), m_held(0), m_at(now) {
    // Counted first, so that the new share is measured with itself included.
    ++m_budget->m_readers;
    m_held = static_cast<double>(m_budget->m_burstUnits) * m_budget->ShareOfWhole();
}

ReadBudget::Share::~Share() { --m_budget->m_readers; }

void ReadBudget::Share::GrowTo(Clock::time_point now) {
    if (now <= m_at) {
        return;
    }
    const double share = m_budget->ShareOfWhole();
    const double seconds = std::chrono::duration<double>(now - m_at).count();
    // When more readers shrink the burst below what is held, the balance stays but stops growing.
    m_held = std::min(m_held + seconds * static_cast<double>(m_budget->m_unitsPerSecond) * share,
                      std::max(m_held, static_cast<double>(m_budget->m_burstUnits) * share));
    m_at = now;
}

std::int64_t ReadBudget::Share::Held(Clock::time_point now) {
    GrowTo(now);
    return std::llround(m_held);
}

void ReadBudget::Share::Spend(std::size_t units, Clock::time_point now) {
    GrowTo(now);
    // May go below zero: the debt is paid off by later growth.
    m_held -= static_cast<double>(units);
}

ReadBudget::Clock::duration ReadBudget::Share::UntilRepaid(Clock::time_point now) {
    GrowTo(now);
    if (m_held >= 0) {
        return Clock::duration::zero();
    }
    // Owing 8192 units at 4096 a second takes two seconds.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-m_held / static_cast<double>(UnitsPerSecond())));
}

std::size_t ReadBudget::Share::UnitsPerSecond() const {
    return std::max<std::size_t>(
        1, static_cast<std::size_t>(static_cast<double>(m_budget->m_unitsPerSecond) * m_budget->ShareOfWhole()));
}

}  // namespace zorn::detail
