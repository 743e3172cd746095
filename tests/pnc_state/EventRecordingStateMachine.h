#pragma once

#include <memory>
#include <string>

#include "app/CPnCFacadeComponent.h"
#include "tests/common/Journal.h"
#include "tests/pnc_state/StateMachinePnCStub.h"

namespace pnc::test {

// A component that is no state machine.
class PlainComponent : public pnc::CPnCFacadeComponent {
public:
    void InitComponentsFactory() override {}
};

// The PnC state machine as the subjects that drive it see it: notes each
// event it is given ("ev13") into a journal it shares with the observers.
class EventRecordingStateMachine : public StateMachinePnCStub {
public:
    explicit EventRecordingStateMachine(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    void ProcessEvent(std::unique_ptr<pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCEventIntf>&& event)
        override {
        m_journal->Add("ev" + std::to_string(event->GetEventTypeT()));
    }
    bool PnCIsActive() override { return true; }

private:
    std::shared_ptr<Journal> m_journal;
};

}  // namespace pnc::test
