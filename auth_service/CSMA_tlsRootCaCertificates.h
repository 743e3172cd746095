#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the tlsRootCaCertificates field: a root CA certificate handed out, then its acknowledgment expected.
class CSMA_tlsRootCaCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_tlsRootCaCertificates() override = default;

    SMAProcessResult SMAProcessEvent_tlsRootCaCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
