#pragma once

#include <chrono>
#include <functional>

#include "app/CTimer.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_auth_timer {

// The one wait of the authentication timeout: a CTimer with the timer's own
// log context. Arm() before handing Start to a new thread, so that a Stop that
// comes before the wait has begun still ends it.
class CAuthenticationTimer {
public:
    CAuthenticationTimer();
    virtual ~CAuthenticationTimer() = default;

    void Arm();
    void Start(const std::chrono::milliseconds& period, const std::function<void()>& callback);
    void Stop();

private:
    pnc::pnc_common::pnc_timer::CTimer m_timer;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth_timer
