#pragma once

#include <memory>

#include "app/CAuthenticationTimerSubject.h"
#include "auth_service/CStateMachineAuthenticationBase.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the tlsRootCaCertificateInformations field: the start of an
// authentication, which starts the authentication timer.
class CSMA_tlsRootCaCertificateInformations : public virtual CStateMachineAuthenticationBase {
public:
    // Without a timer subject the start is accepted and no timer runs.
    explicit CSMA_tlsRootCaCertificateInformations(
        std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject);
    ~CSMA_tlsRootCaCertificateInformations() override = default;

    // Never called with the state lock held: starting the timer may deliver a Stop, which resets the step.
    SMAProcessResult SMAProcessEvent_tlsRootCaCertificateInformations(ESMAuthenticationEventType event);

private:
    std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> m_timer_subject;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_auth
