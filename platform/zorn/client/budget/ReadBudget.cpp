/*
 * Divides a steady rate among readers without touching every share as time passes. m_grown counts
 * what each growing share has gained, and such a share stores its origin, the value of m_grown at
 * which it holds nothing, so one addition grows them all. GrowTo must come before HeldBy and Hold,
 * which rely on an up-to-date m_grown. The budget's one mutex guards its shares too.
 */
#include "platform/zorn/client/budget/ReadBudget.h"

#include <algorithm>
#include <cmath>

namespace zorn::detail {

ReadBudget::ReadBudget(std::size_t unitsPerSecond, std::size_t burstUnits)
    : m_unitsPerSecond(std::max<std::size_t>(unitsPerSecond, 1)), m_burstUnits(burstUnits), m_at(Clock::now()) {}

double ReadBudget::Cap() const {
    return static_cast<double>(m_burstUnits) / static_cast<double>(std::max<std::size_t>(m_readers, 1));
}

double ReadBudget::RatePerShare(std::size_t growing) const {
    return static_cast<double>(m_unitsPerSecond) / static_cast<double>(std::max<std::size_t>(growing, 1));
}

void ReadBudget::GrowTo(Clock::time_point now) {
    // Each share that is not full grows back at the rate divided among them,
    // until the first of them is full; from then on the rest share it.
    while (!m_growing.empty() && now > m_at) {
        // With 100 units a second, a burst of 100 and two readers, the cap is 50. Shares holding 0
        // and 30 gain 50 a second each: the second is full after 0.4 s, then the first, now at 20,
        // gains 100 a second and is full at 0.7 s.
        const auto first = m_growing.begin();
        const double full = first->first + Cap();
        const double rate = RatePerShare(m_growing.size());
        const double grown = m_grown + std::chrono::duration<double>(now - m_at).count() * rate;
        if (grown < full) {
            m_grown = grown;
            m_at = now;
            return;
        }
        // A reader that joins lowers the cap, so a share may already hold more than that; it then
        // leaves the queue without moving m_at.
        if (full > m_grown) {
            m_at += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>((full - m_grown) / rate));
            m_grown = full;
        }
        Share& share = *first->second;
        share.m_held = m_grown - first->first;
        share.m_growing = false;
        share.m_spare = m_growing.extract(first);
    }
    if (m_growing.empty()) {
        // Every share is full: what they grew back counts from here.
        m_grown = 0;
        m_at = std::max(m_at, now);
    }
}

double ReadBudget::HeldBy(const Share& share) const {
    return share.m_growing ? m_grown - share.m_held : share.m_held;
}

void ReadBudget::Hold(Share& share, double held) {
    // A share keeps its place's node, growing or full, so that a reader's
    // spending allocates nothing.
    auto place = share.m_growing ? m_growing.extract(share.m_queued) : std::move(share.m_spare);
    share.m_growing = held < Cap();
    if (!share.m_growing) {
        share.m_held = held;
        share.m_spare = std::move(place);
        return;
    }
    // With m_grown at 20, a share that owes 5 gets origin 25 and is out of debt once m_grown
    // reaches 25.
    share.m_held = m_grown - held;
    if (place.empty()) {
        share.m_queued = m_growing.emplace(share.m_held, &share);
    } else {
        place.key() = share.m_held;
        share.m_queued = m_growing.insert(std::move(place));
    }
}

ReadBudget::Share::Share(std::shared_ptr<ReadBudget> budget, Clock::time_point now) : m_budget(std::move(budget)) {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    m_budget->GrowTo(now);
    // Counted before Hold, whose cap depends on it. With the default burst and up to 64 readers, a
    // share starts with 1 MiB / 64 = 16384 units.
    ++m_budget->m_readers;
    m_budget->Hold(*this, static_cast<double>(m_budget->m_burstUnits) /
                              static_cast<double>(std::max(m_budget->m_readers, kShares)));
}

ReadBudget::Share::~Share() {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    // The queue holds a plain pointer to the share, which would dangle if its place stayed.
    if (m_growing) {
        m_budget->m_growing.erase(m_queued);
    }
    --m_budget->m_readers;
}

std::int64_t ReadBudget::Share::Held(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    m_budget->GrowTo(now);
    return std::llround(m_budget->HeldBy(*this));
}

std::int64_t ReadBudget::Share::Spend(std::size_t units, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    m_budget->GrowTo(now);
    // May go below zero: the debt is kept and grows back like any other gap.
    m_budget->Hold(*this, m_budget->HeldBy(*this) - static_cast<double>(units));
    return std::llround(m_budget->HeldBy(*this));
}

ReadBudget::Clock::duration ReadBudget::Share::UntilRepaid(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    m_budget->GrowTo(now);
    const double held = m_budget->HeldBy(*this);
    if (held >= 0) {
        return Clock::duration::zero();
    }
    // A share in debt is below its cap, so it is in m_growing and the divisor counts it.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(-held / m_budget->RatePerShare(m_budget->m_growing.size())));
}

std::size_t ReadBudget::Share::UnitsPerSecond() const {
    std::lock_guard<std::mutex> lock(m_budget->m_mutex);
    // A full share counts itself in: with three others growing, it is told a quarter of the rate.
    const std::size_t growing = m_budget->m_growing.size() + (m_growing ? 0 : 1);
    return std::max<std::size_t>(1, static_cast<std::size_t>(m_budget->RatePerShare(growing)));
}

}  // namespace zorn::detail
