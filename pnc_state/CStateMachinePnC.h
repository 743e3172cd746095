#pragma once

#include <cstdint>
#include <forward_list>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/CPnCFacadeComponent.h"
#include "pnc_state/CStateMachinePnCBase.h"
#include "pnc_state/CStateMachinePnCEventIntf.h"
#include "pnc_state/CStateMachinePnCInternalEvent.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "pnc_state/CStateMachinePnCTransitions.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_sm_pnc {

// The PnC feature state machine (component kind 3): turns the installed
// credentials, the user's activation switch and the privacy mode into the
// feature state and its availability and activation attributes, and tells
// the registered callbacks of every change.
//
// Lock order: the PnC-active lock, then the state-machine lock; under the
// latter the contract certificate handler's queries and refreshes and the
// info dispatcher (which asks the privacy-mode mediator). Every event and
// every callback runs on the caller's thread under the state-machine lock.
class CStateMachinePnC : public CStateMachinePnCBase,
                         public pnc_sm_pnc_trans::CStateMachinePnCTransitions,
                         public CStateMachinePnCIntf,
                         public pnc::CPnCFacadeComponent,
                         public pnc_privacy_mode_mdt::PrivacyModeObserverIntf {
public:
    using ESMPncStateType = CStateMachinePnCBase::ESMPncStateType;
    using ESMPncAvailabilityTypeAttribute = CStateMachinePnCBase::ESMPncAvailabilityTypeAttribute;
    using ESMPncActivationTypeAttribute = CStateMachinePnCBase::ESMPncActivationTypeAttribute;
    using ESMPncInternalEvent = pnc_sm_events::CStateMachinePnCInternalEvent::ESMPncInternalEvent;

    CStateMachinePnC();
    ~CStateMachinePnC() override = default;

    // CStateMachinePnCIntf
    void RegisterCallBackFncFor_PncActiveChanged(const PncActiveChangedCallback& callback) override;
    void RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback& callback) override;
    void RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(
        const AvailabilityTypeAtrbChangedCallback& callback) override;
    void RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback& callback) override;
    void RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        const AvailabilityOrActiveTypeAtrbChangedCallback& callback) override;
    void SetPnCActive(bool&& active) override;
    ESMPncStateType GetCurrentState() override;
    bool PnCIsActive() override;
    void ProcessEvent(std::unique_ptr<pnc_sm_events::CStateMachinePnCEventIntf>&& event) override;
    std::string ESMPNC_ST_names(const ESMPncStateType& state) const override;
    std::string ESMPNC_AvailTypeAtrb_names(const ESMPncAvailabilityTypeAttribute& availability) const override;
    std::string ESMPNC_ActivTypeAtrb_names(const ESMPncActivationTypeAttribute& activation) const override;
    ESMPncAvailabilityTypeAttribute GetAvailabilityTypeAttributeValue() const override;
    ESMPncActivationTypeAttribute GetActivationTypeAttributeValue() const override;
    void GetAvailAndActivTypeAttributeValue(ESMPncAvailabilityTypeAttribute& availability,
                                            ESMPncActivationTypeAttribute& activation) const override;

    // CPnCFacadeComponent
    // Computes the first state and runs the state and attribute callbacks once.
    void Run() override;
    void InitComponentsFactory() override;
    // Element 2, the contract certificate handler: asked for the conditions,
    // and given the factory-reset routine.
    void SetElementRef(pnc_utilities::PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) override;

    // PrivacyModeObserverIntf: recomputes the attributes; the mode itself is
    // read again from the info dispatcher.
    void PrivacyModeUpdate(bool pr_mode) override;

private:
    void BuildProcessExternalEventDispatchTable();
    void BuildPEVDispatchTable_TEEDataChanged();
    void BuildPEVDispatchTable_OtherProceduralEvents();

    // State-machine lock held.
    void ProcessExternalEvent(const pnc_sm_events::CStateMachinePnCEventIntf& event);
    void GenerateAndProcessInternalEvent(ESMPncInternalEvent&& event_id);
    void ProcessInternalEvent(const pnc_sm_events::CStateMachinePnCEventIntf& event);
    void ProcessExternalEventUpdate_TEE_data_changed();
    void ProcessExternalEventUpdate_pnc_activation_changed();
    void RecomputeCurrentlyStateMachine();
    void RecomputeAttributes();
    bool GetPrivacyModeFromDispatcher(bool& privacy_mode) const;

    void Notify_CurrentStateChanged();
    void Notify_PncActiveChanged();
    void Notify_AvailabilityTypeAtrbChanged();
    void Notify_ActiveTypeAtrbChanged();
    void Notify_AvailabilityOrActiveTypeAtrbChanged();

    // The factory-reset routine installed into the handler.
    std::function<bool()> TriggerFactoryResetEvent;
    std::forward_list<PncActiveChangedCallback> m_pnc_active_callbacks;
    std::forward_list<CurrentStateChangedCallback> m_state_callbacks;
    std::forward_list<AvailabilityTypeAtrbChangedCallback> m_availability_callbacks;
    std::forward_list<ActiveTypeAtrbChangedCallback> m_activation_callbacks;
    std::forward_list<AvailabilityOrActiveTypeAtrbChangedCallback> m_combined_callbacks;
    std::map<std::uint8_t, std::function<void()>> m_external_event_dispatch;
    std::mutex m_state_machine_mutex;
    std::mutex m_pnc_active_mutex;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc
