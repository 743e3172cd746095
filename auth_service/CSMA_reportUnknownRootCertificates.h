#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the reportUnknownRootCertificates field: only its sequence error.
class CSMA_reportUnknownRootCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_reportUnknownRootCertificates() override = default;

    SMAProcessResult SMAProcessEvent_reportUnknownRootCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
