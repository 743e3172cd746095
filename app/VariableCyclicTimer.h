#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pnc::pnc_common::pnc_var_cyclic_timer {

// Runs the callback every period, choosing between two periods fixed at
// construction; the choice can change while the timer runs, and the timer can
// be stopped and started again (it keeps the chosen period). Start blocks its
// thread, so callers run it on a thread of their own, Arm() first, and join
// that thread after Stop.
//
// The callback runs with the timer mutex held and may call Stop, SwitchInterval
// and UpdateIntervalTypeAndValue. Called from any other thread, Stop and
// SwitchInterval wait until a callback in progress has returned.
// Lock order: timer mutex, then interval mutex.
class VariableCyclicTimer {
public:
    enum class EVariableCyclicTimerIntervalType : std::uint8_t {
        E_VCT_FirstInterval = 0,
        E_VCT_SecondInterval = 1,
    };

    VariableCyclicTimer(const std::chrono::milliseconds& first, const std::chrono::milliseconds& second);
    // Stops a running Start and waits until it has returned.
    virtual ~VariableCyclicTimer();
    VariableCyclicTimer(const VariableCyclicTimer&) = delete;
    VariableCyclicTimer& operator=(const VariableCyclicTimer&) = delete;

    // Marks the timer running for the next Start, so that a Stop that comes
    // before that Start has begun is not lost.
    void Arm();
    void Start(const std::function<void()>& callback);
    void Stop();

    // Changes the period at once: the current wait ends without a callback and
    // the next one waits the new period from now. The current type: nothing
    // happens. A type other than the two is stored and keeps the period.
    void SwitchInterval(EVariableCyclicTimerIntervalType type);
    // The same change, taking effect from the next wait on.
    void UpdateIntervalTypeAndValue(EVariableCyclicTimerIntervalType type);

    EVariableCyclicTimerIntervalType GetIntervalType();
    std::chrono::milliseconds GetIntervalValue();

private:
    // Stores the type and, for a known one, its period; under the interval mutex.
    void ChangeInterval(EVariableCyclicTimerIntervalType type);
    bool OnCallbackThread() const;

    const std::chrono::milliseconds m_first_interval;
    const std::chrono::milliseconds m_second_interval;
    std::chrono::milliseconds m_current_interval_value;
    EVariableCyclicTimerIntervalType m_current_interval_type;
    std::mutex m_timer_mutex;
    std::mutex m_interval_mutex;
    std::condition_variable m_condition;
    // Guarded by the timer mutex.
    bool m_running = false;
    bool m_armed = false;
    unsigned m_active_starts = 0;
    // Moves on every switch, so a wait can tell a switch from a spurious wake-up.
    std::atomic<std::uint64_t> m_switch_count{0};
    // The thread inside Start, so that calls from its callback need not take
    // the timer mutex that thread already holds.
    std::atomic<std::thread::id> m_start_thread{};
};

}  // namespace pnc::pnc_common::pnc_var_cyclic_timer
