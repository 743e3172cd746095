/*
 * Forwards Arm, Start and Stop to a OneShotTimer over a plain std::mutex, which one thread cannot
 * lock twice.
 */
#include "app/CTimer.h"

namespace pnc::pnc_common::pnc_timer {

void CTimer::Arm() { m_timer.Arm(); }

void CTimer::Start(const std::chrono::milliseconds& period, const std::function<void()>& callback) {
    m_timer.Start(period, callback);
}

void CTimer::Stop() { m_timer.Stop(); }

}  // namespace pnc::pnc_common::pnc_timer
