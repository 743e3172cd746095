#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pnc_state/CStateMachinePnCIntf.h"
#include "zorn_manager/ZornMngrIntf_GEN.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::resource_handlers {

// The switch elements as the zorn manager drives them: built once by Init,
// then following the PnC state machine, the privacy mode and the first valid
// contract.
class GeneralHandlerInterface {
public:
    using ESMPncStateType = pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf::ESMPncStateType;
    using ESMPncActivationTypeAttribute =
        pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf::ESMPncActivationTypeAttribute;

    virtual ~GeneralHandlerInterface() = default;

    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_GEN> manager) = 0;
    virtual void SetZornRefs(std::shared_ptr<ZornServer::SwitchControls> switchControls,
                             std::shared_ptr<ZornServer::SwitchIndications> switchIndications) = 0;
    // The state machine's current state changed.
    virtual void UpdateAvailabilityStateCallback(const ESMPncStateType& state) = 0;
    // The state machine's activation attribute changed.
    virtual void UpdateActivationStateCallback(const ESMPncActivationTypeAttribute& activation) = 0;
    // Switches the feature on (the first valid contract was installed).
    virtual void activatePlugAndCharge() = 0;
    // The stored values of "activationState" and "rootCertificateReportUnknownState"
    // (empty when nothing is stored) and the privacy mode at start.
    virtual void Init(std::vector<std::string> storedValues, bool privacyMode) = 0;
    virtual void SetPNCStateMachineRef(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) = 0;
    virtual void SetPrivacyMode(bool privacyMode) = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
