#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the contractCertificates field: the contract certificate closes the chain.
class CSMA_contractCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_contractCertificates() override = default;

    SMAProcessResult SMAProcessEvent_contractCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
