#pragma once

#include <cstdint>

namespace pnc::pnc_service::pnc_auth_timer {

// Told about the events of the authentication timer it registered for.
class IAuthenticationTimerObserver {
public:
    enum class EAuthTimerEventType : std::int8_t {
        E_AuthTimerEvent_Start = 0,    // a timer was started
        E_AuthTimerEvent_Stop = 1,     // StopTimer ran, or StartTimer replaced a timer
        E_AuthTimerEvent_Timeout = 2,  // the timeout passed without a stop
    };

    virtual ~IAuthenticationTimerObserver() = default;
    // Start and Stop arrive on the thread that started or stopped the timer,
    // Timeout on the timer's own thread, which must not start or stop it.
    virtual void Update(EAuthTimerEventType event) = 0;
};

}  // namespace pnc::pnc_service::pnc_auth_timer
