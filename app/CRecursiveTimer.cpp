/*
 * Hands Arm, Start and Stop to a OneShotTimer over std::recursive_mutex, which needs
 * std::condition_variable_any because std::condition_variable waits only on a
 * std::unique_lock<std::mutex>.
 */
#include "app/CRecursiveTimer.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_timer {

CRecursiveTimer::CRecursiveTimer() : m_logger(ara::log::CreateLogger("ARTMR", "PnC RecursiveTimer")) {}

void CRecursiveTimer::Arm() { m_timer.Arm(); }

void CRecursiveTimer::Start(const std::chrono::milliseconds& period, const std::function<void()>& callback) {
    m_timer.Start(period, callback);
}

void CRecursiveTimer::Stop() { m_timer.Stop(); }

}  // namespace pnc::pnc_service::pnc_timer
