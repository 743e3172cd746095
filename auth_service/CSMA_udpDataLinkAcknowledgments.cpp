/*
 * Lets the acknowledgment field close a root certificate provision: its stop event sets the shared
 * step to waiting for any message, and HandleStepEvent rewinds or refuses the rest.
 */
#include "auth_service/CSMA_udpDataLinkAcknowledgments.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult
CSMA_udpDataLinkAcknowledgments::SMAProcessEvent_udpDataLinkAcknowledgments(ESMAuthenticationEventType event) {
    return HandleStepEvent(
        "udpDataLinkAcknowledgments", event,
        {
            {ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideTlsRootCaCertificates,
             ESMAuthenticationStepStatus::ESMAuthStep_waiting_any_msg, " - SMA set waiting for any msg"},
        });
}

}  // namespace pnc::pnc_service::pnc_sm_auth
