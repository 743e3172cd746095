/*
 * Calls a callback on the caller's thread, one period after another, until Stop or the destructor
 * clears the flag that the mutex guards.
 */
#include "app/CyclicTimer.h"

namespace pnc::pnc_common::pnc_cyclic_timer {

CyclicTimer::~CyclicTimer() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_running = false;
    m_condition.notify_all();
    m_condition.wait(lock, [this] { return m_active_starts == 0; });
}

void CyclicTimer::Start(const std::chrono::milliseconds& period, const std::function<void()>& callback) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_active_starts;
    // Declared after the lock and so destroyed before it: the count drops under the mutex, even
    // when the callback throws.
    struct LeaveStart {
        CyclicTimer& timer;
        ~LeaveStart() {
            --timer.m_active_starts;
            timer.m_condition.notify_all();
        }
    } leave{*this};

    // The period counts from the end of the callback: 100 ms with a 30 ms callback means starts
    // 130 ms apart.
    while (m_running) {
        // A wake-up that is not a Stop keeps waiting for the same deadline.
        const auto deadline = std::chrono::steady_clock::now() + period;
        while (m_running && std::chrono::steady_clock::now() < deadline) {
            m_condition.wait_until(lock, deadline);
        }
        if (m_running) {
            callback();
        }
    }
}

void CyclicTimer::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_condition.notify_all();
}

}  // namespace pnc::pnc_common::pnc_cyclic_timer
