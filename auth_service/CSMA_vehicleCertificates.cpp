/*
 * Hands HandleStepEvent an empty change list, so an event other than the sequence error is
 * refused.
 */
#include "auth_service/CSMA_vehicleCertificates.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_vehicleCertificates::SMAProcessEvent_vehicleCertificates(
    ESMAuthenticationEventType event) {
    return HandleStepEvent("vehicleCertificates", event, {});
}

}  // namespace pnc::pnc_service::pnc_sm_auth
