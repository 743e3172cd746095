/*
 * Gives tests a PnC state machine that can be constructed and wired in as a component without any
 * real behaviour behind it. Setters, event delivery and callback registration discard their
 * arguments, and the getters answer with fixed values, so nothing done to it changes a later
 * answer. A derived class overrides the calls its test looks at and inherits the rest.
 */
#pragma once

#include <memory>
#include <string>

#include "app/CPnCFacadeComponent.h"
#include "pnc_state/CStateMachinePnCIntf.h"

namespace pnc::test {

// The PnC state machine's interface with every operation doing nothing: state
// unknown, no availability, inactive. A test's stand-in overrides only what its
// subject uses.
class StateMachinePnCStub : public CPnCFacadeComponent, public pnc_service::pnc_sm_pnc::CStateMachinePnCIntf {
public:
    void InitComponentsFactory() override {}
    // The callback is not stored, so a subject that registers here is never called back; a test
    // that needs notifications has to override the registration and keep the callback.
    void RegisterCallBackFncFor_PncActiveChanged(const PncActiveChangedCallback&) override {}
    void RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback&) override {}
    void RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(const AvailabilityTypeAtrbChangedCallback&) override {}
    void RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback&) override {}
    void RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        const AvailabilityOrActiveTypeAtrbChangedCallback&) override {}
    void SetPnCActive(bool&&) override {}
    ESMPncStateType GetCurrentState() override { return ESMPncStateType::ESMPncStatus_Unknown; }
    bool PnCIsActive() override { return false; }
    // The event is not moved out of the reference, so the caller's pointer still owns it after the
    // call.
    void ProcessEvent(std::unique_ptr<pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCEventIntf>&&) override {}
    std::string ESMPNC_ST_names(const ESMPncStateType&) const override { return {}; }
    std::string ESMPNC_AvailTypeAtrb_names(const ESMPncAvailabilityTypeAttribute&) const override { return {}; }
    std::string ESMPNC_ActivTypeAtrb_names(const ESMPncActivationTypeAttribute&) const override { return {}; }
    ESMPncAvailabilityTypeAttribute GetAvailabilityTypeAttributeValue() const override {
        return ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_none;
    }
    ESMPncActivationTypeAttribute GetActivationTypeAttributeValue() const override {
        return ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive;
    }
    void GetAvailAndActivTypeAttributeValue(ESMPncAvailabilityTypeAttribute& availability,
                                            ESMPncActivationTypeAttribute& activation) const override {
        // Going through the virtual getters keeps the pair consistent: a derived class that
        // overrides one getter changes this answer too.
        availability = GetAvailabilityTypeAttributeValue();
        activation = GetActivationTypeAttributeValue();
    }
};

}  // namespace pnc::test
