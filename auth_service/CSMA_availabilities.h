#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the availabilities field: only its sequence error.
class CSMA_availabilities : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_availabilities() override = default;

    SMAProcessResult SMAProcessEvent_availabilities(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
