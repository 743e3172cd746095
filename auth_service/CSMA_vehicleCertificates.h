#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the vehicleCertificates field: only its sequence error.
class CSMA_vehicleCertificates : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_vehicleCertificates() override = default;

    SMAProcessResult SMAProcessEvent_vehicleCertificates(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
