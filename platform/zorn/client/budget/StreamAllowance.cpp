#include "platform/zorn/client/budget/StreamAllowance.h"

#include <algorithm>

namespace zorn::detail {

using Clock = ReadBudget::Clock;

StreamAllowance::StreamAllowance(std::shared_ptr<ReadBudget> budget, std::size_t openingOverdraft)
    : m_share(std::move(budget), Clock::now()), m_openingOverdraft(static_cast<std::int64_t>(openingOverdraft)) {}

void StreamAllowance::Opening() {
    m_open = false;
    m_over = false;
    m_share.Spend(kConnectionUnits, Clock::now());
}

void StreamAllowance::ReadStateFromGrowth() { m_stateReadFloor = m_share.Held(Clock::now()); }

bool StreamAllowance::CoversAStateRead() {
    return m_share.Held(Clock::now()) - static_cast<std::int64_t>(kStateReadUnits) >= m_stateReadFloor;
}

Clock::duration StreamAllowance::GrowsAStateReadIn() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kStateReadUnits) / static_cast<double>(m_share.UnitsPerSecond())));
}

std::int64_t StreamAllowance::Floor() const { return m_open ? 0 : -m_openingOverdraft; }

std::size_t StreamAllowance::Room(std::size_t wanted) {
    if (!m_open) {
        return std::min(wanted, kOpeningPiece);
    }
    return std::min(wanted, static_cast<std::size_t>(std::max<std::int64_t>(m_share.Held(Clock::now()), 1)));
}

bool StreamAllowance::Took(std::size_t bytes) {
    m_over = m_over || m_share.Spend(bytes, Clock::now()) < Floor();
    return !m_over;
}

bool StreamAllowance::TakeEvent() {
    const auto now = Clock::now();
    if (m_open && m_share.Held(now) < static_cast<std::int64_t>(kEventUnits)) {
        m_over = true;
        return false;
    }
    m_share.Spend(kEventUnits, now);
    m_open = true;
    return true;
}

Clock::duration StreamAllowance::UntilRepaid() { return m_share.UntilRepaid(Clock::now()); }

}  // namespace zorn::detail
