/*
 * Hands the event on with an empty table, so this field names no step to enter.
 */
#include "auth_service/CSMA_availabilities.h"

namespace pnc::pnc_service::pnc_sm_auth {

CStateMachineAuthenticationBase::SMAProcessResult CSMA_availabilities::SMAProcessEvent_availabilities(
    ESMAuthenticationEventType event) {
    return HandleStepEvent("availabilities", event, {});
}

}  // namespace pnc::pnc_service::pnc_sm_auth
