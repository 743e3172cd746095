#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/log/LogThrottle.h"

namespace zorn::detail {

// How much work the peers of one client may make it do, however fast they
// send and however many streams the client follows. Each reader holds a share
// of its own: it spends units for what it took, and the share grows back at
// a steady rate up to a burst. A share is a kShares-th part of the whole
// while the client has at most kShares readers, and the whole divided by
// their number beyond, so that the shares together never grow back faster
// than the whole and no reader takes what another needs.
class ReadBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kShares = 64;
    // What the event streams of a client read in all: 256 KiB a second
    // after a burst of 1 MiB.
    static constexpr std::size_t kUnitsPerSecond = 256 * 1024;
    static constexpr std::size_t kBurstUnits = 1024 * 1024;

    explicit ReadBudget(std::size_t unitsPerSecond = kUnitsPerSecond, std::size_t burstUnits = kBurstUnits);
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    // One reader's part of the budget, used by one thread at a time; full
    // when it is taken. It counts as a reader of the budget while it lives.
    class Share {
    public:
        Share(std::shared_ptr<ReadBudget> budget, Clock::time_point now);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // What the share holds at `now`: negative while it owes.
        std::int64_t Held(Clock::time_point now);
        void Spend(std::size_t units, Clock::time_point now);
        // How long the share takes from `now` until it owes nothing.
        Clock::duration UntilRepaid(Clock::time_point now);
        // What a share grows back a second now.
        std::size_t UnitsPerSecond() const;

    private:
        // Grows the share back for the time since it was last looked at.
        void GrowTo(Clock::time_point now);

        const std::shared_ptr<ReadBudget> m_budget;
        double m_held;
        Clock::time_point m_at;
    };

    std::size_t UnitsPerSecond() const { return m_unitsPerSecond; }
    // The line that tells of a reader over its share, for the client as a
    // whole.
    ara::log::LogThrottle& OverShareLines() { return m_overShareLines; }

private:
    // The part of the whole that each reader holds now.
    double ShareOfWhole() const;

    const std::size_t m_unitsPerSecond;
    const std::size_t m_burstUnits;
    std::atomic<std::size_t> m_readers{0};
    ara::log::LogThrottle m_overShareLines;
};

}  // namespace zorn::detail
