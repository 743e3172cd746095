/*
 * Forwards the three calls unchanged to the CTimer it owns, so Start blocks the calling thread and
 * a Stop has to come from another one.
 */
#include "app/CAuthenticationTimer.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth_timer {

CAuthenticationTimer::CAuthenticationTimer() : m_logger(ara::log::CreateLogger("ATMR", "PnC Authentication Timer")) {}

void CAuthenticationTimer::Arm() { m_timer.Arm(); }

void CAuthenticationTimer::Start(const std::chrono::milliseconds& period, const std::function<void()>& callback) {
    m_timer.Start(period, callback);
}

void CAuthenticationTimer::Stop() { m_timer.Stop(); }

}  // namespace pnc::pnc_service::pnc_auth_timer
