#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pnc::pnc_common::pnc_cyclic_timer {

// Runs the callback every period until stopped; not restartable. Start blocks
// its thread, so callers run it on a thread of their own and join it after
// Stop. The timer counts as running from construction, so a Stop that comes
// before Start is never lost: that Start returns at once. The callback runs
// with the mutex held and must not call Stop on its own timer.
class CyclicTimer {
public:
    CyclicTimer() = default;
    // Stops a running Start and waits until it has returned.
    virtual ~CyclicTimer();
    CyclicTimer(const CyclicTimer&) = delete;
    CyclicTimer& operator=(const CyclicTimer&) = delete;

    void Start(const std::chrono::milliseconds& period, const std::function<void()>& callback);
    // Ends the timer for good; a callback in progress finishes first.
    void Stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_running = true;
    unsigned m_active_starts = 0;
};

}  // namespace pnc::pnc_common::pnc_cyclic_timer
