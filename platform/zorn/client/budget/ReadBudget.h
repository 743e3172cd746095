#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/log/LogThrottle.h"

namespace zorn::detail {

// How much work the peers of one client may make it do, however fast they
// send and however many streams the client follows: the budget grows back at
// a steady rate, up to a burst, for all its readers together. Each reader
// holds a share of its own: it spends units for what it took, and its share
// grows back up to the burst divided by the readers. The rate is divided
// among the shares that are not full, for as long as they are not, so that
// shares divide only what readers contest: a lone reader, or one among idle
// ones, may use the whole, and one that floods takes no more than any other
// that wants as much. The shares together never grow back faster than the
// whole.
class ReadBudget {
public:
    using Clock = std::chrono::steady_clock;
    // A new share starts with this part of the burst, or with the burst
    // divided by the readers when there are more.
    static constexpr std::size_t kShares = 64;
    // What the event streams of a client read in all: 256 KiB a second
    // after a burst of 1 MiB.
    static constexpr std::size_t kUnitsPerSecond = 256 * 1024;
    static constexpr std::size_t kBurstUnits = 1024 * 1024;

    explicit ReadBudget(std::size_t unitsPerSecond = kUnitsPerSecond, std::size_t burstUnits = kBurstUnits);
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    // One reader's part of the budget. It counts as a reader of the budget
    // while it lives.
    class Share {
    public:
        Share(std::shared_ptr<ReadBudget> budget, Clock::time_point now);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // What the share holds at `now`: negative while it owes.
        std::int64_t Held(Clock::time_point now);
        // Returns what the share holds afterwards.
        std::int64_t Spend(std::size_t units, Clock::time_point now);
        // How long the share takes from `now` until it owes nothing, at the
        // rate it grows back now.
        Clock::duration UntilRepaid(Clock::time_point now);
        // What the share grows back a second now: the whole's rate divided by
        // the shares that are not full, itself among them.
        std::size_t UnitsPerSecond() const;

    private:
        friend class ReadBudget;

        const std::shared_ptr<ReadBudget> m_budget;
        // What a full share holds; while it grows back, what each growing
        // share had grown back when it held nothing.
        double m_held = 0;
        bool m_growing = false;
        std::multimap<double, Share*>::iterator m_queued;
        // The node of its place while the share is full, for when it grows back again.
        std::multimap<double, Share*>::node_type m_spare;
    };

    std::size_t UnitsPerSecond() const { return m_unitsPerSecond; }
    // The line that tells of a reader over its share, for the client as a
    // whole.
    ara::log::LogThrottle& OverShareLines() { return m_overShareLines; }

private:
    // What one share may hold at most now.
    double Cap() const;
    // Grows the shares that are not full back up to `now`.
    void GrowTo(Clock::time_point now);
    // What the share holds, once grown back.
    double HeldBy(const Share& share) const;
    // Makes the share hold `held`, growing back from now on unless that is
    // its cap.
    void Hold(Share& share, double held);
    double RatePerShare(std::size_t growing) const;

    const std::size_t m_unitsPerSecond;
    const std::size_t m_burstUnits;
    mutable std::mutex m_mutex;
    std::size_t m_readers = 0;
    // What each share that is not full has grown back since the last time
    // every share was full, as of m_at.
    double m_grown = 0;
    Clock::time_point m_at;
    // The shares that are not full, by what m_grown will be when they hold
    // nothing (their origin): full at origin + Cap().
    std::multimap<double, Share*> m_growing;
    ara::log::LogThrottle m_overShareLines;
};

}  // namespace zorn::detail
