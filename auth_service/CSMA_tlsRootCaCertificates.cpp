/*
 * Supplies the steps for providing a TLS root certificate: the start event marks the provision as
 * begun, and the expect-next event then makes the acknowledgment field the awaited one, so the
 * charging side has to confirm the certificate.
 */
#include "auth_service/CSMA_tlsRootCaCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_tlsRootCaCertificates::SMAProcessEvent_tlsRootCaCertificates(
    ESMAuthenticationEventType event) {
    return HandleStepEvent(
        "tlsRootCaCertificates", event,
        {
            {ESMAuthenticationEventType::ESMAuthEvent_start_ProvideTlsRootCaCertificates,
             ESMAuthenticationStepStatus::ESMAuthStep_tls_root_ca_started, " - SMA start ProvideTlsRootCaCertificates"},
            {ESMAuthenticationEventType::ESMAuthEvent_set_expect_next_message,
             ESMAuthenticationStepStatus::ESMAuthStep_expect_udpDataLinkAcknowledgments,
             " - SMA set expect next message udpDataLinkAcknowledgments"},
        });
}

}  // namespace pnc::pnc_service::pnc_sm_auth
