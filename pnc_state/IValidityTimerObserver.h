#pragma once

namespace pnc::pnc_service::pnc_validity_check_timer {

// Told once when the validity-check timer starts and once per period after
// the credentials have been re-read; on the timer's thread under its observer
// lock, so it must not register, unregister or stop the timer.
class IValidityTimerObserver {
public:
    virtual ~IValidityTimerObserver() = default;
    virtual void Update() = 0;
};

}  // namespace pnc::pnc_service::pnc_validity_check_timer
