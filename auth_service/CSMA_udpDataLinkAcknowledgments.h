#pragma once

#include "auth_service/CStateMachineAuthenticationBase.h"

namespace pnc::pnc_service::pnc_sm_auth {

// The events of the udpDataLinkAcknowledgments field: an acknowledgment closes the provision of one root CA
// certificate.
class CSMA_udpDataLinkAcknowledgments : public virtual CStateMachineAuthenticationBase {
public:
    ~CSMA_udpDataLinkAcknowledgments() override = default;

    SMAProcessResult SMAProcessEvent_udpDataLinkAcknowledgments(ESMAuthenticationEventType event);
};

}  // namespace pnc::pnc_service::pnc_sm_auth
