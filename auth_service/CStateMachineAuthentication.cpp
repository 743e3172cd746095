/*
 * Routes a field's event to the handler of that field and lets the authentication timer put the
 * sequence back to step 0. ProcessEvent checks the availability, Dispatch picks the handler by the
 * sender, and a handler changes the step kept in the shared base. RegisterObserver has to run
 * before the timer subject's notifications can reach Update.
 */
#include "auth_service/CStateMachineAuthentication.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_auth {
namespace {

const char* TimerEventName(pnc_auth_timer::IAuthenticationTimerObserver::EAuthTimerEventType event) {
    using Event = pnc_auth_timer::IAuthenticationTimerObserver::EAuthTimerEventType;
    switch (event) {
        case Event::E_AuthTimerEvent_Start: return "E_AuthTimerEvent_Start";
        case Event::E_AuthTimerEvent_Stop: return "E_AuthTimerEvent_Stop";
        case Event::E_AuthTimerEvent_Timeout: return "E_AuthTimerEvent_Timeout";
    }
    return "E_AuthTimerEvent_UNKNOW";
}

}  // namespace

// Base classes are initialized before members, so both handlers get the timer subject before
// std::move empties the parameter.
CStateMachineAuthentication::CStateMachineAuthentication(
    std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject)
    : CSMA_tlsRootCaCertificateInformations(timerSubject),
      CSMA_signChallenges(timerSubject),
      m_timer_subject(std::move(timerSubject)),
      m_observed_events{EAuthTimerEventType::E_AuthTimerEvent_Timeout, EAuthTimerEventType::E_AuthTimerEvent_Stop},
      m_logger(ara::log::CreateLogger("SMAC", "PnC State Machine Authentication")) {}

void CStateMachineAuthentication::Update(EAuthTimerEventType event) {
    // RegisterObserver does not sign up for Start; should one be delivered anyway, the current
    // step survives it.
    if (event != EAuthTimerEventType::E_AuthTimerEvent_Start) {
        ResetAuthenticationStateMachine();
    }
    m_logger.LogInfo() << "CStateMachineAuthentication::Update(): NOTIFICATION from TimerSubject on ["
                       << TimerEventName(event) << "] event type";
}

void CStateMachineAuthentication::RegisterObserver() {
    // Without a subject the machine still processes events, but nothing is registered that would
    // reset it on a timeout.
    if (!m_timer_subject) {
        m_logger.LogInfo() << "CStateMachineAuthentication::RegisterObserver() FAILED!";
        return;
    }
    // The empty deleter means that dropping the last copy destroys nothing. Holding a copy does
    // not keep this object alive either, so it must outlive its registrations.
    const std::shared_ptr<IAuthenticationTimerObserver> self(static_cast<IAuthenticationTimerObserver*>(this),
                                                             [](IAuthenticationTimerObserver*) {});
    for (const auto& event : m_observed_events) {
        m_timer_subject->RegisterObserver(event, self);
    }
}

bool CStateMachineAuthentication::ProcessEvent(ESMAuthenticationEventType event, SMAProcessResult& result,
                                               ESMAuthenticationMessageType sender) {
    // Both paths overwrite `result`, so a caller may reuse the same tuple. The returned bool
    // equals its first element.
    if (!IsAvailable()) {
        result = {false, "CStateMachineAuthentication::ProcessEvent: SM is not available to process events!",
                  ESMAuthenticationProcessErrorType::ESMAuthErr_sm_not_available};
        return false;
    }
    result = Dispatch(event, sender);
    return std::get<0>(result);
}

CStateMachineAuthenticationBase::SMAProcessResult CStateMachineAuthentication::Dispatch(
    ESMAuthenticationEventType event, ESMAuthenticationMessageType sender) {
    using Message = ESMAuthenticationMessageType;
    // There is no default label, so a compiler can warn about a new message type without a case.
    // The undefined type and values outside the enumeration both leave the switch and are refused
    // below.
    switch (sender) {
        case Message::ESMAuthMsgType_availabilities: return SMAProcessEvent_availabilities(event);
        case Message::ESMAuthMsgType_tlsRootCaCertificateInformations:
            return SMAProcessEvent_tlsRootCaCertificateInformations(event);
        case Message::ESMAuthMsgType_tlsRootCaCertificates: return SMAProcessEvent_tlsRootCaCertificates(event);
        case Message::ESMAuthMsgType_udpDataLinkAcknowledgments:
            return SMAProcessEvent_udpDataLinkAcknowledgments(event);
        case Message::ESMAuthMsgType_moSub1CaCertificates: return SMAProcessEvent_moSub1CaCertificates(event);
        case Message::ESMAuthMsgType_moSub2CaCertificates: return SMAProcessEvent_moSub2CaCertificates(event);
        case Message::ESMAuthMsgType_contractCertificates: return SMAProcessEvent_contractCertificates(event);
        case Message::ESMAuthMsgType_reportUnknownRootCertificates:
            return SMAProcessEvent_reportUnknownRootCertificates(event);
        case Message::ESMAuthMsgType_vehicleCertificates: return SMAProcessEvent_vehicleCertificates(event);
        case Message::ESMAuthMsgType_signChallenges: return SMAProcessEvent_signChallenges(event);
        case Message::ESMAuthMsgType_undefined: break;
    }
    // The refusal leaves the step as it was.
    SMAProcessResult refused = SMAProcessEvent_UnknowOrUnauthorizedSender(event);
    m_logger.LogInfo()
        << "CStateMachineAuthentication::ProcessEvent() ESMAuthMsgType_undefined - this should never happen!";
    return refused;
}

}  // namespace pnc::pnc_service::pnc_sm_auth
