#pragma once

#include <memory>

#include "pnc_state/IValidityTimerObserver.h"

namespace pnc::pnc_service::pnc_validity_check_timer {

// The newest registration is told first.
class ValidityCheckTimerSubjectInterface {
public:
    virtual ~ValidityCheckTimerSubjectInterface() = default;
    // False, nothing added, when the observer is already registered.
    virtual bool RegisterObs(std::shared_ptr<IValidityTimerObserver> observer) = 0;
    // Removes every registration of the observer.
    virtual void UnregisterObs(std::shared_ptr<IValidityTimerObserver> observer) = 0;
};

}  // namespace pnc::pnc_service::pnc_validity_check_timer
