/*
 * Supplies the middle link of the contract chain as a single row. There is no start row, because
 * moSub1CaCertificates has already opened the chain; this field only moves the expectation on to
 * contractCertificates.
 */
#include "auth_service/CSMA_moSub2CaCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_moSub2CaCertificates::SMAProcessEvent_moSub2CaCertificates(
    ESMAuthenticationEventType event) {
    return HandleStepEvent("moSub2CaCertificates", event,
                           {
                               {ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message,
                                ESMAuthenticationStepStatus::ESMAuthStep_expect_contractCertificates,
                                " - SMA set expect next message contractCertificates"},
                           });
}

}  // namespace pnc::pnc_service::pnc_sm_auth
