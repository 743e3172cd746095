/*
 * Forwards the event with an empty table, so a report of unknown roots names no step to enter.
 */
#include "auth_service/CSMA_reportUnknownRootCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult
CSMA_reportUnknownRootCertificates::SMAProcessEvent_reportUnknownRootCertificates(ESMAuthenticationEventType event) {
    return HandleStepEvent("reportUnknownRootCertificates", event, {});
}

}  // namespace pnc::pnc_service::pnc_sm_auth
