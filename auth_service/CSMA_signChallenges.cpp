/*
 * Ends an authentication on the stop event, answers a sequence error as such and refuses other
 * events. It works without HandleStepEvent because the end needs actions, not just a new step.
 */
#include "auth_service/CSMA_signChallenges.h"

#include <utility>

namespace pnc::pnc_service::pnc_sm_auth {

CSMA_signChallenges::CSMA_signChallenges(std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject)
    : m_timer_subject(std::move(timerSubject)) {}

CStateMachineAuthenticationBase::SMAProcessResult CSMA_signChallenges::SMAProcessEvent_signChallenges(
    ESMAuthenticationEventType event) {
    constexpr const char* kField = "signChallenges";
    if (event == ESMAuthenticationEventType::ESMAuthEvent_sequence_error) {
        return SequenceErrorResult(kField, event);
    }
    if (event != ESMAuthenticationEventType::ESMAuthEvent_stop_authentication_process) {
        return RefusedResult(kField, event);
    }
    if (m_timer_subject) {
        // Stopping joins the timer thread, so a timeout being delivered has finished before the
        // reset below.
        m_timer_subject->StopTimer();
    }
    ResetAuthenticationStateMachine();
    return AcceptedResult(kField, event, " - SMA stop authentication process");
}

}  // namespace pnc::pnc_service::pnc_sm_auth
