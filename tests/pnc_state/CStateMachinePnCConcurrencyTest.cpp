/*
 * Runs one CStateMachinePnC under four threads that flip the switch, send events, change the
 * privacy mode and read the attributes, while its callbacks read the attributes back. The threads
 * are confined to an inner block; after it, one last event with valid credentials must bring the
 * machine to the state its switch asks for.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "common/PncElementType.h"
#include "pnc_state/CStateMachinePnC.h"
#include "tests/common/BoundedThread.h"
#include "tests/pnc_state/StateMachineFakes.h"

namespace {

using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnC;
using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf;
using pnc::test::BoundedThread;
using pnc::test::FakePrivacyProvider;
using pnc::test::FakeSmHandler;
using State = CStateMachinePnC::ESMPncStateType;
using Availability = CStateMachinePnC::ESMPncAvailabilityTypeAttribute;
using Activation = CStateMachinePnC::ESMPncActivationTypeAttribute;
using EventId = CStateMachinePnCIntf::ESMPncExternalEvent;

constexpr int kRounds = 300;

// Switch, events, privacy changes and attribute reads from several threads,
// with callbacks that read the attributes while the lock is held.
TEST(StateMachinePnCConcurrency, SwitchEventsAndGettersFromSeveralThreads) {
    const auto privacy = FakePrivacyProvider::Register(false);
    const auto handler = std::make_shared<FakeSmHandler>();
    handler->Set(FakeSmHandler::AllValid());
    auto machine = std::make_shared<CStateMachinePnC>();
    auto kind = pnc::pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
    machine->SetElementRef(kind, handler);
    machine->InitComponentsFactory();

    // Atomic because a callback runs on whichever thread caused the change.
    std::atomic<int> reads_in_callbacks{0};
    machine->RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        [&](const Availability& availability, const Activation& activation) {
            Availability now_availability{};
            Activation now_activation{};
            // Calls back into the machine during a notification, so the getter must not block on a
            // lock its own thread already holds.
            machine->GetAvailAndActivTypeAttributeValue(now_availability, now_activation);
            // Under the state-machine lock nobody else changes them.
            EXPECT_EQ(now_availability, availability);
            EXPECT_EQ(now_activation, activation);
            ++reads_in_callbacks;
        });
    machine->RegisterCallBackFncFor_PncActiveChanged([&](bool) { machine->GetActivationTypeAttributeValue(); });
    machine->Run();

    {
        BoundedThread switcher([&] {
            for (int i = 0; i < kRounds; ++i) {
                // The switch starts on, so false in round 0, true in round 1 and so on makes each
                // call of this thread a real change.
                machine->SetPnCActive(i % 2 == 0 ? false : true);
                machine->PnCIsActive();
            }
        });
        BoundedThread events([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Every third round lacks the contract and every second sends the deletion, so
                // over six rounds both events meet both sets of credentials: round 0 deletes
                // without a contract, round 2 deletes with one.
                handler->Set(i % 3 == 0 ? FakeSmHandler::Credentials{true, true, true, true, false}
                                        : FakeSmHandler::AllValid());
                machine->ProcessEvent(std::make_unique<CStateMachinePnCIntf::ExternalEvent>(
                    i % 2 == 0 ? EventId::ESMPncExtEvent_ContractCertifDeleted
                               : EventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck));
            }
        });
        BoundedThread privacy_changes([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Set before the update, because the machine reads the mode from the provider and
                // not from the argument.
                privacy->SetPrivacy(i % 2 == 0);
                machine->PrivacyModeUpdate(i % 2 == 0);
            }
        });
        BoundedThread readers([&] {
            for (int i = 0; i < kRounds * 10; ++i) {
                machine->GetAvailabilityTypeAttributeValue();
                machine->GetActivationTypeAttributeValue();
                machine->GetCurrentState();
            }
        });
    }

    // Settled: one more credential event with everything valid gives 4 or 5 by the switch.
    handler->Set(FakeSmHandler::AllValid());
    machine->ProcessEvent(
        std::make_unique<CStateMachinePnCIntf::ExternalEvent>(EventId::ESMPncExtEvent_ContractCertifInstalled));
    EXPECT_EQ(machine->GetCurrentState(), machine->PnCIsActive() ? State::ESMPncStatus_PnC_Ready_and_Active
                                                                 : State::ESMPncStatus_PnC_Ready_and_Inactive);
    // Without this, the comparisons inside the callback would pass unnoticed if it never ran.
    EXPECT_GT(reads_in_callbacks.load(), 0);
}

}  // namespace
