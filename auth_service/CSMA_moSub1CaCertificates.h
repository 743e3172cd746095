#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the moSub1CaCertificates field: it opens the contract chain and expects the MO Sub-CA 2 next.
class CSMA_moSub1CaCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_moSub1CaCertificates() override = default;

    SMAProcessResult SMAProcessEvent_moSub1CaCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
