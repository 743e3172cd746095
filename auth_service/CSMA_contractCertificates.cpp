/*
 * Gives HandleStepEvent a table with one row: the stop of the contract chain leads to waiting for
 * any message, so no particular field is prescribed to follow.
 */
#include "auth_service/CSMA_contractCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_contractCertificates::SMAProcessEvent_contractCertificates(
    ESMAuthenticationEventType event) {
    return HandleStepEvent(
        "contractCertificates", event,
        {
            {ESMAuthenticationEventType::ESMAuthEvent_stop_ProvideContractCertificateChain,
             ESMAuthenticationStepStatus::ESMAuthStep_waiting_any_msg, " - SMA set waiting for any msg"},
        });
}

}  // namespace pnc::pnc_service::pnc_sm_auth
