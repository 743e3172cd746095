#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pnc::pnc_common {

// The one-shot wait shared by CTimer, CRecursiveTimer and the authentication
// timer: Start blocks the caller until the period has passed (then runs the
// callback once, on that thread, with the mutex held) or until a Stop ends it.
//
// Stops are counted, never just signalled: a wait ends early only when the
// count has moved, so a spurious wake-up is neither a Stop nor an expiry, and a
// Stop that lands before the wait has begun is not lost. Which Stops a Start
// honours is fixed by Arm(): an owner that hands Start to a new thread arms the
// timer first, so every Stop after Arm() ends that Start, while a Stop on the
// idle timer before Arm() does not. An unarmed Start honours the Stops that come
// after it has been entered.
//
// The callback runs with the mutex held, so a Stop from another thread waits
// until it has returned; no callback starts after Stop returned.
template <typename TMutex, typename TConditionVariable>
class OneShotTimer {
public:
    OneShotTimer() = default;
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // Ends a running Start and waits until it has left; the owner joins its
    // thread before destroying the timer.
    ~OneShotTimer() {
        std::unique_lock<TMutex> lock(m_mutex);
        ++m_stop_count;
        m_condition.notify_all();
        while (m_active_starts != 0) {
            m_condition.wait(lock);
        }
    }

    void Arm() {
        std::lock_guard<TMutex> lock(m_mutex);
        m_armed = true;
        m_armed_stop_count = m_stop_count;
    }

    // An empty callback throws std::bad_function_call once the period has passed.
    void Start(const std::chrono::milliseconds& period, const std::function<void()>& callback) {
        std::unique_lock<TMutex> lock(m_mutex);
        const std::uint64_t stopsBefore = m_armed ? m_armed_stop_count : m_stop_count;
        m_armed = false;
        ActiveStart active(*this);
        const auto deadline = std::chrono::steady_clock::now() + period;
        while (m_stop_count == stopsBefore && std::chrono::steady_clock::now() < deadline) {
            m_condition.wait_until(lock, deadline);
        }
        if (m_stop_count == stopsBefore) {
            callback();
        }
    }

    void Stop() {
        std::lock_guard<TMutex> lock(m_mutex);
        ++m_stop_count;
        m_condition.notify_all();
    }

private:
    // Counts a Start for the destructor; lives while the mutex is held.
    class ActiveStart {
    public:
        explicit ActiveStart(OneShotTimer& timer) : m_timer(timer) { ++m_timer.m_active_starts; }
        ~ActiveStart() {
            --m_timer.m_active_starts;
            m_timer.m_condition.notify_all();
        }
        ActiveStart(const ActiveStart&) = delete;
        ActiveStart& operator=(const ActiveStart&) = delete;

    private:
        OneShotTimer& m_timer;
    };

    TMutex m_mutex;
    TConditionVariable m_condition;
    std::uint64_t m_stop_count = 0;
    bool m_armed = false;
    std::uint64_t m_armed_stop_count = 0;
    unsigned m_active_starts = 0;
};

}  // namespace pnc::pnc_common
