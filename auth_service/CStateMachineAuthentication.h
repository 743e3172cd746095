#pragma once

#include <memory>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "app/CPnCFacadeElement.h"
#include "app/IAuthenticationTimerObserver.h"
#include "auth_service/CSMA_availabilities.h"
#include "auth_service/CSMA_contractCertificates.h"
#include "auth_service/CSMA_moSub1CaCertificates.h"
#include "auth_service/CSMA_moSub2CaCertificates.h"
#include "auth_service/CSMA_reportUnknownRootCertificates.h"
#include "auth_service/CSMA_signChallenges.h"
#include "auth_service/CSMA_tlsRootCaCertificateInformations.h"
#include "auth_service/CSMA_tlsRootCaCertificates.h"
#include "auth_service/CSMA_udpDataLinkAcknowledgments.h"
#include "auth_service/CSMA_vehicleCertificates.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The authentication message-sequence state machine (element kind 3): every
// PlugAndChargeAuth field asks it whether its message may act now and reports
// what it did as an event; a stop or timeout of the authentication timer
// returns it to the first step.
class CStateMachineAuthentication : public CSMA_availabilities,
                                    public CSMA_tlsRootCaCertificateInformations,
                                    public CSMA_tlsRootCaCertificates,
                                    public CSMA_moSub1CaCertificates,
                                    public CSMA_moSub2CaCertificates,
                                    public CSMA_contractCertificates,
                                    public CSMA_reportUnknownRootCertificates,
                                    public CSMA_udpDataLinkAcknowledgments,
                                    public CSMA_vehicleCertificates,
                                    public CSMA_signChallenges,
                                    public pnc_auth_timer::IAuthenticationTimerObserver,
                                    public CPnCFacadeElement {
public:
    explicit CStateMachineAuthentication(std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> timerSubject);
    // Does not unregister: the timer subject's EndAllStuff drops every observer before the elements go.
    ~CStateMachineAuthentication() override = default;

    // Any notification but Start resets the sequence.
    void Update(EAuthTimerEventType event) override;

    // Registers for Timeout, then Stop, without handing the subject ownership of this object.
    void RegisterObserver();

    // Hands `event` from the field of `sender` to that field's handler and answers with its record
    // (also written into `result`).
    bool ProcessEvent(ESMAuthenticationEventType event, SMAProcessResult& result, ESMAuthenticationMessageType sender);

private:
    SMAProcessResult Dispatch(ESMAuthenticationEventType event, ESMAuthenticationMessageType sender);

    std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject> m_timer_subject;
    const std::vector<EAuthTimerEventType> m_observed_events;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_auth
