/*
 * Starts the authentication timer when an authentication begins, answers a sequence error as such
 * and refuses other events. Unlike the table-driven fields it sets no step itself; its effect is
 * the running timer.
 */
#include "auth_service/CSMA_tlsRootCaCertificateInformations.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_auth {

CSMA_tlsRootCaCertificateInformations::CSMA_tlsRootCaCertificateInformations(
    std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject)
    : m_timer_subject(std::move(timerSubject)),
      m_logger(ara::log::CreateLogger("SMA6", "PnC - SMA tlsRootCaCertificateInformations")) {}

CStateMachineAuthenticationBase::SMAProcessResult
CSMA_tlsRootCaCertificateInformations::SMAProcessEvent_tlsRootCaCertificateInformations(
    ESMAuthenticationEventType event) {
    m_logger.LogInfo()
        << "CSMA_tlsRootCaCertificateInformations::SMAProcessEvent_tlsRootCaCertificateInformations call";
    constexpr const char* kField = "tlsRootCaCertificateInformations";
    if (event == ESMAuthenticationEventType::ESMAuthEvent_sequence_error) {
        return SequenceErrorResult(kField, event);
    }
    // The sequence error was handled above, so whatever is not the start event ends here and
    // cannot touch the timer.
    if (event != ESMAuthenticationEventType::ESMAuthEvent_start_authentication_process) {
        return RefusedResult(kField, event);
    }
    if (m_timer_subject) {
        // The start is accepted whatever comes of this call, since its outcome is not examined.
        m_timer_subject->StartTimer();
    }
    return AcceptedResult(kField, event, " - SMA start authentication process");
}

}  // namespace pnc::pnc_service::pnc_sm_auth
