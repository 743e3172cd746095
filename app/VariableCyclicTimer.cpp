/*
 * Calls a callback on the thread that is inside Start, with the timer mutex held except while that
 * thread waits on the condition variable. Stop and SwitchInterval change the running flag or the
 * switch counter, and the loop tests both after a wake-up to decide whether to call back, wait
 * anew or leave. The destructor waits on the same condition variable for the last Start to go.
 */
#include "app/VariableCyclicTimer.h"

namespace pnc::pnc_common::pnc_var_cyclic_timer {

VariableCyclicTimer::VariableCyclicTimer(const std::chrono::milliseconds& first,
                                         const std::chrono::milliseconds& second)
    : m_first_interval(first),
      m_second_interval(second),
      m_current_interval_value(second),
      m_current_interval_type(EVariableCyclicTimerIntervalType::E_VCT_SecondInterval) {}

VariableCyclicTimer::~VariableCyclicTimer() {
    std::unique_lock<std::mutex> lock(m_timer_mutex);
    m_running = false;
    m_condition.notify_all();
    m_condition.wait(lock, [this] { return m_active_starts == 0; });
}

void VariableCyclicTimer::Arm() {
    std::lock_guard<std::mutex> lock(m_timer_mutex);
    m_armed = true;
    m_running = true;
}

void VariableCyclicTimer::Start(const std::function<void()>& callback) {
    std::unique_lock<std::mutex> lock(m_timer_mutex);
    if (m_armed) {
        m_armed = false;  // a Stop since Arm() has already cleared the running flag
    } else {
        m_running = true;
    }
    ++m_active_starts;
    m_start_thread = std::this_thread::get_id();
    // Runs when the callback throws, too. It is declared after the lock and so destroyed before
    // it, which keeps the timer mutex held while the count drops.
    struct LeaveStart {
        VariableCyclicTimer& timer;
        ~LeaveStart() {
            timer.m_start_thread = std::thread::id{};
            --timer.m_active_starts;
            timer.m_condition.notify_all();
        }
    } leave{*this};

    while (m_running) {
        // The counter is read before the period: a switch between the two reads then shows as a
        // changed count and ends the wait, where the other order could sit out a whole old period.
        // The deadline counts from the end of the last callback, so a 100 ms period with a 30 ms
        // callback gives starts about 130 ms apart.
        const std::uint64_t switches = m_switch_count;
        const auto deadline = std::chrono::steady_clock::now() + GetIntervalValue();
        while (m_running && m_switch_count == switches && std::chrono::steady_clock::now() < deadline) {
            m_condition.wait_until(lock, deadline);
        }
        if (m_running && m_switch_count == switches) {
            callback();
        }
    }
}

void VariableCyclicTimer::Stop() {
    if (OnCallbackThread()) {
        m_running = false;  // the timer mutex is held by this very thread
        return;
    }
    std::lock_guard<std::mutex> lock(m_timer_mutex);
    m_running = false;
    m_condition.notify_all();
}

void VariableCyclicTimer::SwitchInterval(EVariableCyclicTimerIntervalType type) {
    {
        std::lock_guard<std::mutex> lock(m_interval_mutex);
        if (type == m_current_interval_type) {
            return;
        }
        ChangeInterval(type);
        ++m_switch_count;
    }
    if (OnCallbackThread()) {
        return;  // the next cycle reads the new period
    }
    // Taking the mutex before notifying means the loop is either already waiting or has yet to
    // test the counter, so the wake-up cannot fall between its test and its wait.
    std::lock_guard<std::mutex> lock(m_timer_mutex);
    if (m_running) {
        m_condition.notify_all();
    }
}

void VariableCyclicTimer::UpdateIntervalTypeAndValue(EVariableCyclicTimerIntervalType type) {
    std::lock_guard<std::mutex> lock(m_interval_mutex);
    ChangeInterval(type);
}

VariableCyclicTimer::EVariableCyclicTimerIntervalType VariableCyclicTimer::GetIntervalType() {
    std::lock_guard<std::mutex> lock(m_interval_mutex);
    return m_current_interval_type;
}

std::chrono::milliseconds VariableCyclicTimer::GetIntervalValue() {
    std::lock_guard<std::mutex> lock(m_interval_mutex);
    return m_current_interval_value;
}

void VariableCyclicTimer::ChangeInterval(EVariableCyclicTimerIntervalType type) {
    m_current_interval_type = type;
    if (type == EVariableCyclicTimerIntervalType::E_VCT_FirstInterval) {
        m_current_interval_value = m_first_interval;
    } else if (type == EVariableCyclicTimerIntervalType::E_VCT_SecondInterval) {
        m_current_interval_value = m_second_interval;
    }
}

bool VariableCyclicTimer::OnCallbackThread() const { return m_start_thread == std::this_thread::get_id(); }

}  // namespace pnc::pnc_common::pnc_var_cyclic_timer
