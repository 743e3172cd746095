#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Logger.h"
#include "zorn_manager/GeneralHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// Owns the switch elements "activationState" and "rootCertificateReportUnknownState"
// (switchControls) and "availabilityState" (switchIndications). It mirrors the
// PnC state machine's state and activation into them, marks the activation as
// restricted while the privacy mode is on, and filters client updates: an
// accepted activation change goes to the state machine; every accepted value
// is stored and published.
//
// No lock of its own: the privacy mode is written on the mediator's thread and
// read on request threads, so it is atomic; everything else is set before the
// servers take requests. The callbacks it installs hold it weakly, since the
// elements that keep them live in resources that it holds.
class GeneralHandler : public GeneralHandlerInterface, public std::enable_shared_from_this<GeneralHandler> {
public:
    GeneralHandler();
    ~GeneralHandler() override;

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_GEN> manager) override;
    void SetZornRefs(std::shared_ptr<ZornServer::SwitchControls> switchControls,
                     std::shared_ptr<ZornServer::SwitchIndications> switchIndications) override;
    void UpdateAvailabilityStateCallback(const ESMPncStateType& state) override;
    void UpdateActivationStateCallback(const ESMPncActivationTypeAttribute& activation) override;
    void activatePlugAndCharge() override;
    // A stored value outside its element's configuration is logged and
    // replaced by the element's default.
    void Init(std::vector<std::string> storedValues, bool privacyMode) override;
    void SetPNCStateMachineRef(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    void SetPrivacyMode(bool privacyMode) override;

private:
    using Element = std::shared_ptr<zorn::BaseXObject>;

    void UpdateStateMachine(const std::string& activation);
    // Pre-update filters, each wrapping the element's callback and run after it.
    void FilterUpdates(const std::shared_ptr<zorn::ServerElement>& element, const std::vector<std::string>& allowed);
    bool FilterUpdatesPreUpdateCallback(const ara::rest::ogm::Object& request, const std::vector<std::string>& allowed,
                                        zorn::ServerReply& reply);
    void FilterBasedOnAvailabilityState(const std::shared_ptr<zorn::ServerElement>& element,
                                        const std::shared_ptr<zorn::ServerElement>& availability);
    // A refusal is answered 409 with the value and the availability that refuses it.
    bool FilterBasedOnAvailabilityStatePreUpdateCallback(const ara::rest::ogm::Object& request,
                                                         const std::shared_ptr<zorn::BaseXObject>& availability,
                                                         zorn::ServerReply& reply);
    void FilterBasedOnPrivacyMode(const std::shared_ptr<zorn::ServerElement>& element);
    // Post-update steps, each wrapping the element's callback and run after it.
    void NotifyStateMachineCallback(const std::shared_ptr<zorn::ServerElement>& element);
    void SetSaveToPersistencyCallback(const std::shared_ptr<zorn::ServerElement>& element, const std::string& key);
    void PrivacyUpdateCallback(const bool& privacyMode);

    // The first switch control of type "activationState"; empty without one.
    std::shared_ptr<ZornServer::SwitchControlObject> FindActivationState() const;
    // The value, or the default when the configuration does not hold it.
    std::string AllowedOrDefault(const std::string& element, const std::string& stored,
                                 const std::vector<std::string>& configuration, const std::string& fallback) const;

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_state_machine;
    std::shared_ptr<ZornServer::SwitchControls> m_zorn_switch_controls;
    std::shared_ptr<ZornServer::SwitchIndications> m_zorn_switch_indications;
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_GEN> m_manager;
    std::atomic<bool> m_privacy_mode{true};
};

}  // namespace pnc::pnc_zorn::resource_handlers
