#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/common/Journal.h"
#include "tests/pnc_state/StateMachinePnCStub.h"

namespace pnc::test {

// Stands for the PnC state machine: notes "SetPnCActive <value>" and
// "event <id>" for an event handed to ProcessEvent, answers
// GetCurrentState with the state a test sets, and runs the registered state
// and activation callbacks the way the real one does, synchronously.
class RecordingStateMachine : public StateMachinePnCStub {
public:
    explicit RecordingStateMachine(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    // A new current state, told to the state callbacks.
    void ChangeState(ESMPncStateType state) {
        m_state = state;
        for (const auto& callback : m_stateCallbacks) {
            callback(state);
        }
    }
    void ChangeActivation(ESMPncActivationTypeAttribute activation) {
        m_activation = activation;
        for (const auto& callback : m_activationCallbacks) {
            callback(activation);
        }
    }

    void RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback& callback) override {
        m_journal->Add("state machine: register state callback");
        m_stateCallbacks.push_back(callback);
    }
    void RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback& callback) override {
        m_journal->Add("state machine: register activation callback");
        m_activationCallbacks.push_back(callback);
    }

    void SetPnCActive(bool&& active) override {
        m_journal->Add(std::string("SetPnCActive ") + (active ? "true" : "false"));
        const auto activation = active ? ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_active
                                       : ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive;
        if (activation != m_activation) {
            ChangeActivation(activation);
        }
    }
    ESMPncStateType GetCurrentState() override { return m_state; }
    bool PnCIsActive() override {
        return m_activation == ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_active;
    }
    void ProcessEvent(std::unique_ptr<pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCEventIntf>&& event) override {
        m_journal->Add("event " + std::to_string(event->GetEventTypeT()));
    }
    ESMPncActivationTypeAttribute GetActivationTypeAttributeValue() const override { return m_activation; }

private:
    std::shared_ptr<Journal> m_journal;
    ESMPncStateType m_state = ESMPncStateType::ESMPncStatus_Unknown;
    ESMPncActivationTypeAttribute m_activation = ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive;
    std::vector<CurrentStateChangedCallback> m_stateCallbacks;
    std::vector<ActiveTypeAtrbChangedCallback> m_activationCallbacks;
};

}  // namespace pnc::test
