/*
 * Feeds CStateMachinePnC with fake credentials, a switch and a privacy mode, and compares its
 * state, its availability and activation attributes, its callbacks and its log. The fixture sets
 * the credentials on a shared fake handler, hands that to the machine, initialises it and runs it,
 * which computes the first state. Later changes to the handler take effect only when an event or
 * routine makes the machine compute again. Record turns the callbacks into journal lines, so that
 * a test can compare which lists ran and in which order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/CommonRoutineActionType.h"
#include "common/PncElementType.h"
#include "pnc_state/CStateMachinePnC.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/Journal.h"
#include "tests/pnc_state/StateMachineFakes.h"

namespace {

using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnC;
using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using pnc::test::FakePrivacyProvider;
using pnc::test::FakeSmHandler;
using pnc::test::Journal;
using State = CStateMachinePnC::ESMPncStateType;
using Availability = CStateMachinePnC::ESMPncAvailabilityTypeAttribute;
using Activation = CStateMachinePnC::ESMPncActivationTypeAttribute;
using EventId = CStateMachinePnCIntf::ESMPncExternalEvent;

// Journal lines carry these numbers: state 4 is ready and active, 5 ready and inactive;
// availability 2 is public and private; activation 0 is active, 1 inactive, 2 inactive by privacy.
template <typename Enum>
std::string Number(Enum value) {
    return std::to_string(static_cast<int>(value));
}

class StateMachinePnC : public ::testing::Test {
protected:
    // Privacy starts off and readable for each test, so a test that needs it otherwise changes it
    // before the machine runs.
    void SetUp() override { m_privacy = FakePrivacyProvider::Register(false); }

    // The machine as the component manager leaves it: handler handed over,
    // initialised; not yet run.
    std::shared_ptr<CStateMachinePnC> Wired() {
        auto machine = std::make_shared<CStateMachinePnC>();
        auto kind = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        // A machine that has no handler computes state 0 whatever the credentials are, so the
        // handler goes in before anything is computed.
        machine->SetElementRef(kind, m_handler);
        machine->InitComponentsFactory();
        return machine;
    }

    std::shared_ptr<CStateMachinePnC> Running(const FakeSmHandler::Credentials& credentials, bool active = true) {
        m_handler->Set(credentials);
        auto machine = Wired();
        // The switch is on in a new machine. Turning it off before Run lets the first computation
        // see it, so full credentials lead straight to state 5 without passing 4.
        if (!active) {
            machine->SetPnCActive(false);
        }
        machine->Run();
        return machine;
    }

    // Every callback list notes into the journal.
    void Record(CStateMachinePnC& machine) {
        // The callbacks capture the fixture, which outlives the machines local to a test. Called
        // after Running, Record leaves out what the first Run notifies; called before Run, it
        // catches that too.
        machine.RegisterCallBackFncFor_PncActiveChanged(
            [this](bool active) { m_journal.Add("active:" + std::string(active ? "1" : "0")); });
        machine.RegisterCallBackFncFor_CurrentStateChanged(
            [this](const State& state) { m_journal.Add("state:" + Number(state)); });
        machine.RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(
            [this](const Availability& availability) { m_journal.Add("avail:" + Number(availability)); });
        machine.RegisterCallBackFncFor_ActiveTypeAtrbChanged(
            [this](const Activation& activation) { m_journal.Add("activ:" + Number(activation)); });
        machine.RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
            [this](const Availability& availability, const Activation& activation) {
                m_journal.Add("combined:" + Number(availability) + "/" + Number(activation));
            });
    }

    // Takes the raw number so that tests can also send ids such as 16 that the machine doesn't
    // map.
    static void Send(CStateMachinePnC& machine, std::uint8_t id) {
        machine.ProcessEvent(std::make_unique<CStateMachinePnCIntf::ExternalEvent>(static_cast<EventId>(id)));
    }
    static void Send(CStateMachinePnC& machine, EventId id) { Send(machine, static_cast<std::uint8_t>(id)); }

    ara::log::CaptureSink m_log;
    std::shared_ptr<FakePrivacyProvider> m_privacy;
    // Shared by all machines of a test, so credentials and the refresh count carry over from one
    // machine to the next.
    std::shared_ptr<FakeSmHandler> m_handler = std::make_shared<FakeSmHandler>();
    Journal m_journal;
};

// The first three values after the name are inputs, the last three the expected results.
struct ResultRow {
    const char* name;
    FakeSmHandler::Credentials credentials;
    bool active;
    bool privacy;
    State state;
    Availability availability;
    Activation activation;
};

// The flags stand, in order, for trust anchor, vehicle data, PE root, V2G root and contract, as
// the row names below show.
constexpr FakeSmHandler::Credentials kAll{true, true, true, true, true};

TEST_F(StateMachinePnC, FirstStateAndAttributesFollowTheCredentialsTheSwitchAndThePrivacyMode) {
    // The rows follow an order of precedence: no trust anchor gives state 1, missing vehicle data
    // or PE root gives 2, a missing V2G root or contract gives 3, and all five give 4 or 5 by the
    // switch. Privacy leaves state and availability alone and replaces the activation, even when
    // the switch is off.
    const std::vector<ResultRow> rows{
        {"no trust anchor", {false, true, true, true, true}, true, false, State::ESMPncStatus_InitialTrustAnchorNotReady,
         Availability::ESMPncAvailabilityTypeAtrb_avail_none, Activation::ESMPncActivationTypeAtrb_inactive},
        {"no vehicle data", {true, false, true, true, true}, true, false, State::ESMPncStatus_PnC_NotReady,
         Availability::ESMPncAvailabilityTypeAtrb_avail_none, Activation::ESMPncActivationTypeAtrb_inactive},
        {"V2G root and contract, no PE root", {true, true, false, true, true}, true, false,
         State::ESMPncStatus_PnC_NotReady, Availability::ESMPncAvailabilityTypeAtrb_avail_none,
         Activation::ESMPncActivationTypeAtrb_inactive},
        {"no V2G root", {true, true, true, false, true}, true, false, State::ESMPncStatus_PnC_Enabled,
         Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_inactive},
        {"no contract", {true, true, true, true, false}, true, false, State::ESMPncStatus_PnC_Enabled,
         Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_inactive},
        {"all valid, switch on", kAll, true, false, State::ESMPncStatus_PnC_Ready_and_Active,
         Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
         Activation::ESMPncActivationTypeAtrb_active},
        {"all valid, switch off", kAll, false, false, State::ESMPncStatus_PnC_Ready_and_Inactive,
         Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
         Activation::ESMPncActivationTypeAtrb_inactive},
        {"all valid, switch on, privacy on", kAll, true, true, State::ESMPncStatus_PnC_Ready_and_Active,
         Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
         Activation::ESMPncActivationTypeAtrb_inactivePrivacy},
        {"all valid, switch off, privacy on", kAll, false, true, State::ESMPncStatus_PnC_Ready_and_Inactive,
         Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate,
         Activation::ESMPncActivationTypeAtrb_inactivePrivacy},
        {"no V2G root, privacy on", {true, true, true, false, true}, true, true, State::ESMPncStatus_PnC_Enabled,
         Availability::ESMPncAvailabilityTypeAtrb_avail_private, Activation::ESMPncActivationTypeAtrb_inactivePrivacy},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before Running, since Run already computes the activation from it.
        m_privacy->SetPrivacy(row.privacy);
        const auto machine = Running(row.credentials, row.active);
        EXPECT_EQ(machine->GetCurrentState(), row.state);
        Availability availability{};
        Activation activation{};
        machine->GetAvailAndActivTypeAttributeValue(availability, activation);
        EXPECT_EQ(availability, row.availability);
        EXPECT_EQ(activation, row.activation);
        // The single getters must agree with the combined one above.
        EXPECT_EQ(machine->GetAvailabilityTypeAttributeValue(), row.availability);
        EXPECT_EQ(machine->GetActivationTypeAttributeValue(), row.activation);

        // Any credential event from the state just computed lands in the same state.
        Send(*machine, EventId::ESMPncExtEvent_RootCaCertifInstalled);
        EXPECT_EQ(machine->GetCurrentState(), row.state);
    }
}

TEST_F(StateMachinePnC, PathsThroughTheCandidateLists) {
    // State 1 with everything valid now goes straight to 4, or to 5 with the switch off.
    for (const bool active : {true, false}) {
        const auto machine = Running({false, true, true, true, true}, active);
        ASSERT_EQ(machine->GetCurrentState(), State::ESMPncStatus_InitialTrustAnchorNotReady);
        m_handler->Set(kAll);
        // The event only starts the computation; the credentials in the handler decide the result.
        // From state 1 the machine therefore passes over 2 and 3.
        Send(*machine, EventId::ESMPncExtEvent_NewVehicleCertifInstalled);
        EXPECT_EQ(machine->GetCurrentState(),
                  active ? State::ESMPncStatus_PnC_Ready_and_Active : State::ESMPncStatus_PnC_Ready_and_Inactive);
    }

    // State 4 with its only contract deleted goes to 3.
    auto machine = Running(kAll);
    m_handler->Set({true, true, true, true, false});
    Send(*machine, EventId::ESMPncExtEvent_ContractCertifDeleted);
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Enabled);

    // State 3, the trust anchor lost, the cyclic check refreshes and recomputes: 1.
    m_handler->Set({false, true, true, true, false});
    Send(*machine, EventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck);
    // The handler is the same since the start of the test, so a count of 1 also shows that the
    // certificate events before it asked for no full refresh.
    EXPECT_EQ(m_handler->FullRefreshes(), 1);
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_InitialTrustAnchorNotReady);

    // Event 12 in state 2 changes nothing, even where the credentials now allow 3.
    machine = Running({true, false, true, true, false});
    ASSERT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_NotReady);
    m_handler->Set({true, true, true, true, false});
    // Registered after the first Run, so the journal holds only what the switch causes.
    Record(*machine);
    machine->SetPnCActive(false);
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_NotReady);
    // The switch did change, so its own callback runs although the state stays at 2 and no other
    // list is called.
    EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{"active:0"});

    // Ids 5 and 7 to 11 have no sender but count as credential changes.
    for (const std::uint8_t id : {5, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(int(id));
        // A fresh machine in state 2 for each id: if an id were ignored, the state would stay at 2
        // and not reach 4.
        machine = Running({true, false, true, true, true});
        m_handler->Set(kAll);
        Send(*machine, id);
        EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Active);
    }
}

TEST_F(StateMachinePnC, WithoutAHandlerEveryComputationGivesStateZero) {
    auto machine = std::make_shared<CStateMachinePnC>();
    machine->InitComponentsFactory();
    machine->Run();
    // Covers the event path as well as Run; both end in state 0 when no handler was given.
    Send(*machine, EventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck);
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_Unknown);
    EXPECT_EQ(machine->GetAvailabilityTypeAttributeValue(), Availability::ESMPncAvailabilityTypeAtrb_avail_none);
    EXPECT_EQ(machine->GetActivationTypeAttributeValue(), Activation::ESMPncActivationTypeAtrb_inactive);
    EXPECT_TRUE(m_log.Contains("CStateMachinePnCConditions::BuildConditionsFnc: - FAILED!"));
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::ProcessExternalEvent error: m_CCHandler = NULL"));
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::RecomputeCurrentlyStateMachine - event Unknown Type"));

    // An element of another kind, or one that is no handler, is not kept.
    auto timer_kind = PNC_ELEMENT_TYPE::E_PNC_ET_AuthenticationTimerSubject;
    // The object is a proper handler here, and is refused for its kind alone.
    machine->SetElementRef(timer_kind, m_handler);
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::SetElementRef ERROR!"));
    auto handler_kind = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
    const auto stranger = std::make_shared<pnc::CPnCFacadeElement>();
    // The reverse case: the kind is right but the object is only the base element. The failure is
    // caught and logged, so no exception reaches the caller.
    machine->SetElementRef(handler_kind, stranger);
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::SetElementRef ERROR - EXCEPTION!"));
    // The refused element answers false, whereas the accepted handler in the factory reset test
    // answers true.
    EXPECT_FALSE(stranger->ExecuteCallbackRoutine(pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger));
}

TEST_F(StateMachinePnC, PrivacyUnreadableMeansInactivePrivacyInEveryState) {
    m_privacy->SetReadable(false);
    // These sets lead to states 1, 2 and 3, and the last to 4 or 5 by the switch, so the loops
    // below meet each state from 1 to 5.
    const std::vector<FakeSmHandler::Credentials> one_per_state{
        {false, false, false, false, false}, {true, false, false, false, false}, {true, true, true, false, false}, kAll};
    for (const auto& credentials : one_per_state) {
        for (const bool active : {true, false}) {
            const auto machine = Running(credentials, active);
            EXPECT_EQ(machine->GetActivationTypeAttributeValue(), Activation::ESMPncActivationTypeAtrb_inactivePrivacy)
                << ::testing::PrintToString(static_cast<int>(machine->GetCurrentState()));
        }
    }
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::GetPrivacyModeFromDispatcher FAILED"));
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::RecomputeAttributes() -> GetPrivacyModeFromDispatcher() FAILED!"));
    // A mode that can't be read counts as privacy on, which is why the switch makes no difference
    // to the activation above.
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::RecomputeAttributes PrivacyMode is true"));
}

TEST_F(StateMachinePnC, SwitchingOffInStateFourRunsStateActivationCombinedThenPncActive) {
    auto machine = Running(kAll);
    Record(*machine);
    machine->SetPnCActive(false);
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Inactive);
    // The state goes from 4 to 5 and the activation from 0 to 1. The availability stays at 2, so
    // its list is silent, but the combined list runs because one of its two values changed. The
    // switch's own callback comes last.
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"state:5", "activ:1", "combined:2/1", "active:0"}));
    EXPECT_FALSE(machine->PnCIsActive());

    // The same value again does nothing at all.
    machine->SetPnCActive(false);
    EXPECT_EQ(m_journal.Entries().size(), 4u);
}

TEST_F(StateMachinePnC, SwitchingOffWithPrivacyOnRunsOnlyStateAndPncActive) {
    m_privacy->SetPrivacy(true);
    auto machine = Running(kAll);
    Record(*machine);
    machine->SetPnCActive(false);
    // With privacy on, the activation is 2 both before and after, so neither its list nor the
    // combined one has a change to report.
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"state:5", "active:0"}));
}

TEST_F(StateMachinePnC, PrivacyTurnedOnInStateFourChangesOnlyTheActivation) {
    auto machine = Running(kAll);
    Record(*machine);
    machine->PrivacyModeUpdate(false);  // unchanged: nothing runs
    EXPECT_TRUE(m_journal.Entries().empty());

    m_privacy->SetPrivacy(true);
    // The argument is only logged: the mode is read from the dispatcher.
    machine->PrivacyModeUpdate(false);
    // The activation goes from 0 to 2 although the argument said false. State 4 and availability 2
    // stay, so only the two lists that carry the activation run.
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"activ:2", "combined:2/2"}));
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Ready_and_Active);
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::PrivacyModeUpdate notified for pr_mode = false"));
}

TEST_F(StateMachinePnC, RunNotifiesFourListsOnceAndOnlyAgainAfterStop) {
    m_handler->Set(kAll);
    auto machine = Wired();
    // Registered before Run, unlike in the tests above, because the notifications of Run itself
    // are the subject.
    Record(*machine);
    machine->SetPnCActive(true);  // already true: no event, no callback
    machine->Run();
    machine->Run();
    // Four entries and not eight: the second Run adds none. The switch list is missing because the
    // switch kept its value.
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"state:4", "avail:2", "activ:0", "combined:2/0"}));
    EXPECT_TRUE(m_log.Contains(
        "CStateMachinePnC::Notify_CurrentStateChanged - m_currentStateMachine = "
        "ESMPncStateType::ESMPncStatus_PnC_Ready_and_Active"));

    machine->Stop();
    machine->Run();
    // Run after Stop notifies the same four lists again although no value changed, hence 4 + 4 =
    // 8.
    EXPECT_EQ(m_journal.Entries().size(), 8u);
}

TEST_F(StateMachinePnC, CallbacksRunNewestFirstAndAFailingOneDoesNotStopTheOthers) {
    m_handler->Set(kAll);
    auto machine = Wired();
    machine->RegisterCallBackFncFor_CurrentStateChanged([this](const State&) { m_journal.Add("A"); });
    // An empty callback is accepted at registration and fails only when it is called.
    machine->RegisterCallBackFncFor_CurrentStateChanged(CStateMachinePnCIntf::CurrentStateChangedCallback{});
    machine->RegisterCallBackFncFor_CurrentStateChanged([](const State&) { throw std::runtime_error("broken"); });
    machine->RegisterCallBackFncFor_CurrentStateChanged([this](const State&) { m_journal.Add("B"); });
    machine->Run();
    // Registered as A, empty, throwing, B and called in reverse, so A comes after both failures;
    // its entry proves that neither ended the loop.
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(m_log.ContainsFragment("CStateMachinePnC::Notify_CurrentStateChanged - callback fnc is out of scope: "));
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::Notify_CurrentStateChanged - callback fnc generically exception!"));
}

TEST_F(StateMachinePnC, EventsWithoutAHandlerOrOfTheWrongGroupChangeNothing) {
    auto machine = Running({true, true, true, false, false});
    Record(*machine);
    // The machine is in state 3 and would move to 4 on any computation, so a wrongly accepted
    // event would show in both the journal and the state.
    m_handler->Set(kAll);
    for (const std::uint8_t id : {0, 16}) {
        Send(*machine, id);
        EXPECT_TRUE(m_log.Contains("CStateMachinePnC::ProcessExternalEvent error: event type not mapped: " +
                                   std::to_string(id)));
    }
    machine->ProcessEvent(std::make_unique<pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCInternalEventT>(
        pnc::pnc_service::pnc_sm_pnc::pnc_sm_events::CStateMachinePnCInternalEvent::ESMPncInternalEvent::
            ESMPncIntEvent_RecomputeState));
    machine->ProcessEvent(nullptr);
    // One warning is for the internal event and one for the null pointer; ids 0 and 16 are
    // external events and get the other message instead.
    EXPECT_EQ(m_log.Count("CStateMachinePnC::ProcessEvent warning - event not processed"), 2u);
    EXPECT_TRUE(m_journal.Entries().empty());
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_Enabled);
}

TEST_F(StateMachinePnC, FactoryResetRoutineIsInstalledIntoTheHandlerAndRecomputes) {
    auto machine = Running(kAll);
    // Changing the handler computes nothing by itself, so the machine stays in state 4 until the
    // routine runs.
    m_handler->Set({true, false, true, true, false});
    // The test calls the handler and not the machine: the routine installed there leads back to
    // the machine, which finds no vehicle data and goes to state 2.
    EXPECT_TRUE(m_handler->ExecuteCallbackRoutine(pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger));
    EXPECT_EQ(machine->GetCurrentState(), State::ESMPncStatus_PnC_NotReady);
    EXPECT_TRUE(m_log.Contains("CStateMachinePnC::TriggerFactoryResetEvent call"));
}

TEST_F(StateMachinePnC, NamesBeyondTheEnumerationsAreUnknow) {
    const CStateMachinePnC machine;
    EXPECT_EQ(machine.ESMPNC_ST_names(State::ESMPncStatus_PnC_Ready_and_Inactive),
              "ESMPncStateType::ESMPncStatus_PnC_Ready_and_Inactive");
    // The states end at 5 and both attributes at 2, so 6 and 3 are the first values past the end;
    // they yield a fallback text and no failure.
    EXPECT_EQ(machine.ESMPNC_ST_names(static_cast<State>(6)), "unknow");
    EXPECT_EQ(machine.ESMPNC_AvailTypeAtrb_names(static_cast<Availability>(3)), "unknow");
    EXPECT_EQ(machine.ESMPNC_ActivTypeAtrb_names(Activation::ESMPncActivationTypeAtrb_inactivePrivacy),
              "ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactivePrivacy");
    EXPECT_EQ(machine.ESMPNC_ActivTypeAtrb_names(static_cast<Activation>(3)), "unknow");
}

}  // namespace
