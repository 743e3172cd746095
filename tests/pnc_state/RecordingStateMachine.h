/*
 * Stands in for the PnC state machine so that a test can see which events its drivers send, and in
 * what order relative to what observers note in the same journal. Events are only written down,
 * never acted on: no state changes and no callback fires. Every query gives a fixed answer,
 * whatever was sent before. The plain component beside it does not implement the state machine
 * interface, for tests that need a component of the wrong type.
 */
#pragma once

#include <memory>
#include <string>

#include "app/CPnCFacadeComponent.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "tests/common/Journal.h"

namespace pnc::test {

// A component that is no state machine.
class PlainComponent : public pnc::CPnCFacadeComponent {
public:
    void InitComponentsFactory() override {}
};

// The PnC state machine as the subjects that drive it see it: notes each
// event it is given ("ev13") into a journal it shares with the observers.
class RecordingStateMachine : public pnc::CPnCFacadeComponent,
                              public pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf {
public:
    explicit RecordingStateMachine(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    // Reads the event without moving from it, so the caller's pointer still owns it afterwards.
    // Neither the event nor the journal may be null, as both are dereferenced unchecked.
    void ProcessEvent(std::unique_ptr<pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCEventIntf>&& event)
        override {
        m_journal->Add("ev" + std::to_string(event->GetEventTypeT()));
    }

    void InitComponentsFactory() override {}
    // The callbacks are dropped, not stored, so a subject that registers one will never be called
    // back.
    void RegisterCallBackFncFor_PncActiveChanged(const PncActiveChangedCallback&) override {}
    void RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback&) override {}
    void RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(const AvailabilityTypeAtrbChangedCallback&) override {}
    void RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback&) override {}
    void RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        const AvailabilityOrActiveTypeAtrbChangedCallback&) override {}
    // Has no effect on PnCIsActive, which goes on answering true even after a request to
    // deactivate.
    void SetPnCActive(bool&&) override {}
    ESMPncStateType GetCurrentState() override { return ESMPncStateType::ESMPncStatus_Unknown; }
    bool PnCIsActive() override { return true; }
    std::string ESMPNC_ST_names(const ESMPncStateType&) const override { return {}; }
    std::string ESMPNC_AvailTypeAtrb_names(const ESMPncAvailabilityTypeAttribute&) const override { return {}; }
    std::string ESMPNC_ActivTypeAtrb_names(const ESMPncActivationTypeAttribute&) const override { return {}; }
    ESMPncAvailabilityTypeAttribute GetAvailabilityTypeAttributeValue() const override {
        return ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_none;
    }
    ESMPncActivationTypeAttribute GetActivationTypeAttributeValue() const override {
        return ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive;
    }
    // Leaves both arguments untouched, so a caller sees whatever it put in them beforehand.
    void GetAvailAndActivTypeAttributeValue(ESMPncAvailabilityTypeAttribute&,
                                            ESMPncActivationTypeAttribute&) const override {}

private:
    std::shared_ptr<Journal> m_journal;
};

}  // namespace pnc::test
