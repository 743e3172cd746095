/*
 * Supplies the two steps with which the contract chain begins: one marks it as started, the other
 * names moSub2CaCertificates as the message to come.
 */
#include "auth_service/CSMA_moSub1CaCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_moSub1CaCertificates::SMAProcessEvent_moSub1CaCertificates(
    ESMAuthenticationEventType event) {
    // Each row joins an event, the step it leads to and the log text. The expect-next event is
    // shared with other fields, so the target step depends on which field's table is used.
    return HandleStepEvent("moSub1CaCertificates", event,
                           {
                               {ESMAuthenticationEventType::ESMAuthEvent_start_ProvideContractCertificateChain,
                                ESMAuthenticationStepStatus::ESMAuthStep_contract_chain_started,
                                " - SMA start ProvideContractCertificateChain"},
                               {ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message,
                                ESMAuthenticationStepStatus::ESMAuthStep_expect_moSub2CaCertificates,
                                " - SMA set expect next message moSub2CaCertificates"},
                           });
}

}  // namespace pnc::pnc_service::pnc_sm_auth
