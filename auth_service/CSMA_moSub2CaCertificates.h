#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the moSub2CaCertificates field: the contract certificate is expected next.
class CSMA_moSub2CaCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_moSub2CaCertificates() override = default;

    SMAProcessResult SMAProcessEvent_moSub2CaCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
