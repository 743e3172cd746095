#pragma once

#include <memory>

#include "app/CAuthenticationTimerSubject.h"
#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the signChallenges field: a delivered signature ends the
// authentication, stopping the authentication timer and resetting the sequence.
class CSMA_signChallenges : public virtual CStateMachineAuthenticationBase {
public:
    // Without a timer subject the end is accepted and still resets the sequence.
    explicit CSMA_signChallenges(std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject);
    ~CSMA_signChallenges() override = default;

    // Never called with the state lock held: stopping the timer joins the timer thread, which may be
    // delivering a timeout that resets the step.
    SMAProcessResult SMAProcessEvent_signChallenges(ESMAuthenticationEventType event);

private:
    std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> m_timer_subject;
};

}  // namespace pnc::pnc_service::pnc_sm_auth
