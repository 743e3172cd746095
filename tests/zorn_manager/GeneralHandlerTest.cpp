/*
 * Drives GeneralHandler against a running merged server, with a recording state machine and
 * manager in place of the real ones. Requests and direct calls go in; the results are read from
 * the switch objects, the HTTP answers, an event stream and a journal that both recorders write
 * to. The handler needs its state machine, manager and switch collections before Init, which
 * builds the switches and passes the first activation on. Later state changes come back to it
 * through callbacks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/platform/zorn/support/EventStreamReader.h"
#include "tests/zorn_manager/RecordingStateMachine.h"
#include "tests/zorn_manager/ServerManager.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "zorn_manager/GeneralHandler.h"

namespace {

using pnc::pnc_zorn::resource_handlers::GeneralHandler;
using pnc::test::Journal;
using State = pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf::ESMPncStateType;
using Activation = pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf::ESMPncActivationTypeAttribute;

// A test calls Start first: until then the handler is null and no switches exist.
class GeneralHandlerTest : public ::testing::Test {
protected:
    // The stored values are positional: the activation state first, the reporting mode second.
    void Start(std::vector<std::string> stored, bool privacyMode) {
        m_stateMachine = std::make_shared<pnc::test::RecordingStateMachine>(m_journal);
        m_manager = std::make_shared<pnc::test::ServerManager>(m_server.Merged().GetZorn(), m_journal);
        m_handler = std::make_shared<GeneralHandler>();
        m_handler->SetPNCStateMachineRef(m_stateMachine);
        m_handler->SetManager(m_manager);
        m_handler->SetZornRefs(m_server.Merged().GetSwitchControlsRef(), m_server.Merged().GetSwitchIndicationsRef());
        // Init already calls the state machine, as the journal entry checked after it shows, so
        // every reference has to be set by now.
        m_handler->Init(std::move(stored), privacyMode);
        // Copied before the callbacks are registered, so it holds what Init caused and nothing
        // from a later change.
        m_afterInit = m_journal->Entries();
        // The manager forwards the state machine's changes.
        m_stateMachine->RegisterCallBackFncFor_CurrentStateChanged(
            [this](const State& state) { m_handler->UpdateAvailabilityStateCallback(state); });
        // Both callbacks capture the fixture and reach the handler through it. They stay valid
        // because the state machine is a member too and is used only while the fixture lives.
        m_stateMachine->RegisterCallBackFncFor_ActiveTypeAtrbChanged(
            [this](const Activation& activation) { m_handler->UpdateActivationStateCallback(activation); });
    }

    // Looks a switch up by type, so the tests do not depend on the order in which they were built.
    // The result is null when no switch has that type.
    std::shared_ptr<ZornServer::SwitchControlObject> Control(const std::string& type) {
        for (const auto& control : m_server.Merged().GetSwitchControlsRef()->GetSwitchControlObjects()) {
            if (control->GetType() == type) {
                return control;
            }
        }
        return nullptr;
    }
    // Takes the first indication only. It gives null when the list is empty or when that element
    // is of another class.
    std::shared_ptr<ZornServer::SwitchIndicationObject> Availability() {
        const auto elements = m_server.Merged().GetSwitchIndicationsRef()->GetElements();
        return elements.empty() ? nullptr
                                : std::dynamic_pointer_cast<ZornServer::SwitchIndicationObject>(elements.front());
    }

    // Declared first and so destroyed last: the handler, which holds references into the server's
    // collections, is released before the server.
    pnc::test::RunningMergedServer m_server;
    // One journal serves both the state machine and the manager, which is what lets a test check
    // the order of calls across the two.
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<pnc::test::RecordingStateMachine> m_stateMachine;
    std::shared_ptr<pnc::test::ServerManager> m_manager;
    std::shared_ptr<GeneralHandler> m_handler;
    std::vector<std::string> m_afterInit;
};

TEST_F(GeneralHandlerTest, FirstStartBuildsTheSwitchesWithTheirDefaults) {
    Start({"", ""}, false);
    // The default is passed to the state machine too, but there is no "save" entry: Init does not
    // write a value back.
    EXPECT_EQ(m_afterInit, std::vector<std::string>{"SetPnCActive false"});
    const auto activation = Control("activationState");
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(activation->GetName(), "activationState");
    EXPECT_EQ(activation->GetSwitchValue(), "deactivatedByUser");
    // The configuration lists what a client may choose. The handler can also show
    // "deactivatedByPrivacyMode", which is left out here and is therefore refused when a client
    // sends it.
    EXPECT_EQ(activation->GetSwitchValueConfiguration(), R"(["deactivatedByUser","activated"])");
    EXPECT_FALSE(activation->HasField("restrictionReason"));
    EXPECT_EQ(Control("rootCertificateReportUnknownState")->GetSwitchValue(), "reportAll");
    EXPECT_EQ(Control("rootCertificateReportUnknownState")->GetSwitchValueConfiguration(),
              R"(["reportNone","reportAll","reportV2gRoot","reportPeRoot"])");
    ASSERT_NE(Availability(), nullptr);
    // No state change has been reported yet, so the availability shows its starting value.
    EXPECT_EQ(Availability()->GetSwitchValue(), "none");
    EXPECT_EQ(Availability()->GetType(), "availabilityState");
    EXPECT_EQ(activation->GetUri().ToString(),
              "/PlugAndChargeCertificateAdministration/switchControls/" + activation->GetUuid().ToString());
}

// Privacy mode at start adds a restriction reason but does not override the stored choice: the
// switch still reads "activated" and the state machine is told true.
TEST_F(GeneralHandlerTest, StoredValuesAreTaken) {
    Start({"activated", "reportPeRoot"}, true);
    EXPECT_EQ(m_afterInit, std::vector<std::string>{"SetPnCActive true"});
    EXPECT_EQ(Control("activationState")->GetSwitchValue(), "activated");
    EXPECT_EQ(Control("rootCertificateReportUnknownState")->GetSwitchValue(), "reportPeRoot");
    EXPECT_EQ(Control("activationState")->GetRestrictionReason(), "deactivatedByPrivacyMode");
}

// Uses no fixture, because every case needs a server, journal and handler of its own.
TEST(GeneralHandlerStoredValueTest, AValueOutsideTheConfigurationGivesTheDefault) {
    struct Case {
        std::vector<std::string> stored;
        std::string activation;
        std::string reporting;
        std::string setPnCActive;
    };
    // The second case uses values that are known elsewhere but not allowed for the switch they are
    // stored for. The third stores one value only, so the missing reporting mode has to fall back
    // to its default while the activation is kept.
    const Case cases[] = {
        {{"bogus", "reportNothing"}, "deactivatedByUser", "reportAll", "SetPnCActive false"},
        {{"deactivatedByPrivacyMode", "activated"}, "deactivatedByUser", "reportAll", "SetPnCActive false"},
        {{"activated"}, "activated", "reportAll", "SetPnCActive true"},
    };
    for (const auto& testCase : cases) {
        pnc::test::RunningMergedServer server;
        auto journal = std::make_shared<Journal>();
        auto stateMachine = std::make_shared<pnc::test::RecordingStateMachine>(journal);
        auto handler = std::make_shared<GeneralHandler>();
        handler->SetPNCStateMachineRef(stateMachine);
        handler->SetManager(std::make_shared<pnc::test::ServerManager>(server.Merged().GetZorn(), journal));
        handler->SetZornRefs(server.Merged().GetSwitchControlsRef(), server.Merged().GetSwitchIndicationsRef());
        // Has to exist before Init runs, since the message about a refused value is logged during
        // that call.
        ara::log::CaptureSink capture;
        handler->Init(testCase.stored, false);
        const auto controls = server.Merged().GetSwitchControlsRef()->GetSwitchControlObjects();
        ASSERT_EQ(controls.size(), 2u);
        // Here the switches are read by position, activation at 0 and reporting at 1, so this
        // depends on the order in which Init adds them.
        EXPECT_EQ(controls[0]->GetSwitchValue(), testCase.activation) << testCase.stored[0];
        EXPECT_EQ(controls[1]->GetSwitchValue(), testCase.reporting) << testCase.stored[0];
        // Comparing the whole journal shows that the fallback value is passed on once and not
        // saved.
        EXPECT_EQ(journal->Entries(), std::vector<std::string>{testCase.setPnCActive});
        if (testCase.stored[0] == "bogus") {
            EXPECT_TRUE(capture.ContainsFragment("Stored value bogus of activationState is not allowed"));
        }
    }
}

// The rows run against one handler and build on each other: a state or privacy mode set by one row
// holds until another changes it. Moving or removing a row can change the answers of those after
// it.
TEST_F(GeneralHandlerTest, ClientUpdatesPassTheFiltersInOrder) {
    Start({"", ""}, false);
    const std::string activation = Control("activationState")->GetUri().ToString();
    const std::string reporting = Control("rootCertificateReportUnknownState")->GetUri().ToString();
    const std::string availability = Availability()->GetUri().ToString();
    // The snapshot is awaited before the first request, so the subscription is known to stand and
    // later changes arrive as "update" events.
    zorn::test::EventStreamReader subscriber("127.0.0.1", m_server.Zorn().GetAbsoluteUri().GetPort(), activation);
    ASSERT_TRUE(subscriber.WaitFor("snapshot", "deactivatedByUser"));

    struct Row {
        std::string what;
        std::function<void()> arrange;
        std::string path;
        std::string body;
        int status;
        // An empty message means that the text is not compared; the status always is.
        std::string message;
        std::vector<std::string> journal;  // what the update adds
    };
    // These helpers return a function instead of acting at once. The change then happens when its
    // row is reached, not while the table is being built.
    const auto state = [this](State value) { return [this, value] { m_stateMachine->ChangeState(value); }; };
    const auto privacy = [this](bool on) { return [this, on] { m_handler->SetPrivacyMode(on); }; };
    // The first four rows run while availability is still "none" and get 400 for their value. From
    // then on the value is allowed and the state decides: "none" and "private" give 409,
    // "publicAndPrivate" gives 200. Under privacy mode even a deactivation gets 409. An accepted
    // activation change reaches the state machine before it is saved; a reporting change is only
    // saved.
    const Row rows[] = {
        {"a model value the switch does not take",
         [] {},
         activation,
         R"({"switchValue":"deactivatedByPrivacyMode"})",
         400,
         "Bad Request: value not in allowed range",
         {}},
        {"a value of the other switch",
         [] {},
         activation,
         R"({"switchValue":"reportAll"})",
         400,
         "Bad Request: value not in allowed range",
         {}},
        {"no switchValue", [] {}, activation, R"({"id":"x"})", 400, "Bad Request: value not in allowed range", {}},
        {"not a value of the model",
         [] {},
         activation,
         R"({"switchValue":"on"})",
         400,
         "Bad Request: value not in allowed range",
         {}},
        {"activation while availability is none",
         state(State::ESMPncStatus_PnC_NotReady),
         activation,
         R"({"switchValue":"activated"})",
         409,
         "Conflict: request refused: switchValue activated is not allowed while availabilityState is none",
         {}},
        {"activation while availability is private",
         state(State::ESMPncStatus_PnC_Enabled),
         activation,
         R"({"switchValue":"activated"})",
         409,
         "Conflict: request refused: switchValue activated is not allowed while availabilityState is private",
         {}},
        {"activation at publicAndPrivate",
         state(State::ESMPncStatus_PnC_Ready_and_Inactive),
         activation,
         R"({"switchValue":"activated"})",
         200,
         "",
         {"SetPnCActive true", "save activationState activated"}},
        {"privacy on refuses an activation", privacy(true), activation, R"({"switchValue":"activated"})", 409, "", {}},
        {"privacy on refuses a deactivation too",
         [] {},
         activation,
         R"({"switchValue":"deactivatedByUser"})",
         409,
         "",
         {}},
        {"privacy off again",
         privacy(false),
         activation,
         R"({"switchValue":"deactivatedByUser"})",
         200,
         "",
         {"SetPnCActive false", "save activationState deactivatedByUser"}},
        {"reporting mode, no state machine",
         [] {},
         reporting,
         R"({"switchValue":"reportPeRoot"})",
         200,
         "",
         {"save rootCertificateReportUnknownState reportPeRoot"}},
        {"reporting: an activation value",
         [] {},
         reporting,
         R"({"switchValue":"activated"})",
         400,
         "Bad Request: value not in allowed range",
         {}},
        {"availability takes no update", [] {}, availability, R"({"switchValue":"none"})", 405, "", {}},
    };
    for (const auto& row : rows) {
        row.arrange();
        // Counted after arrange, so that anything the preparation wrote is not taken for an effect
        // of the request.
        const auto before = m_journal->Entries().size();
        const auto answer = m_server.Request("POST", row.path, row.body);
        EXPECT_EQ(answer.status, row.status) << row.what;
        if (!row.message.empty()) {
            EXPECT_EQ(answer.body.value("message", ""), row.message) << row.what;
        }
        const auto entries = m_journal->Entries();
        // Compares only the entries added since the count. For a refused update the expected list
        // is empty, which proves that it neither reached the state machine nor was saved.
        EXPECT_EQ(std::vector<std::string>(entries.begin() + static_cast<long>(before), entries.end()), row.journal)
            << row.what;
        // An update shows the element as it stands when the stream sends it,
        // so the activation is awaited before a later row changes it again.
        if (row.path == activation && answer.status == 200 && row.body.find("\"activated\"") != std::string::npos) {
            EXPECT_TRUE(subscriber.WaitFor("update", "\"switchValue\":\"activated\"")) << row.what;
        }
    }
    // The last accepted values remain. The refused "activated" sent to the reporting switch near
    // the end left "reportPeRoot" in place.
    EXPECT_EQ(Control("activationState")->GetSwitchValue(), "deactivatedByUser");
    EXPECT_EQ(Control("rootCertificateReportUnknownState")->GetSwitchValue(), "reportPeRoot");
}

// Changes come from inside the process here, by callback or direct call, so the filters for client
// requests are not involved.
TEST_F(GeneralHandlerTest, SwitchesFollowTheStateMachineAndThePrivacyMode) {
    Start({"", ""}, false);
    // Ready and active gives the same availability as ready and inactive does in the table above:
    // it tells what is possible, not what is switched on.
    m_stateMachine->ChangeState(State::ESMPncStatus_PnC_Ready_and_Active);
    EXPECT_EQ(Availability()->GetSwitchValue(), "publicAndPrivate");
    m_stateMachine->ChangeState(State::ESMPncStatus_InitialTrustAnchorNotReady);
    EXPECT_EQ(Availability()->GetSwitchValue(), "publicAndPrivate") << "state 1 leaves it as it was";
    // Moving on to a state with another value shows that the callback still works after the state
    // that changed nothing.
    m_stateMachine->ChangeState(State::ESMPncStatus_PnC_Enabled);
    EXPECT_EQ(Availability()->GetSwitchValue(), "private");

    m_handler->SetPrivacyMode(true);
    EXPECT_EQ(Control("activationState")->GetRestrictionReason(), "deactivatedByPrivacyMode");
    // The two parts of the switch have separate sources: SetPrivacyMode controls the restriction
    // reason, and the activation type reported by the state machine sets the value.
    m_stateMachine->ChangeActivation(Activation::ESMPncActivationTypeAtrb_inactivePrivacy);
    EXPECT_EQ(Control("activationState")->GetSwitchValue(), "deactivatedByPrivacyMode");
    m_handler->SetPrivacyMode(false);
    EXPECT_FALSE(Control("activationState")->HasField("restrictionReason"));

    // Availability is still "private" from the change above, where a client's activation would get
    // 409. The direct call is not held to that rule and goes through.
    m_handler->activatePlugAndCharge();
    EXPECT_EQ(Control("activationState")->GetSwitchValue(), "activated");
    // The call to the state machine is the last entry, so no save follows it, whereas a client's
    // update ends with one.
    EXPECT_EQ(m_journal->Entries().back(), "SetPnCActive true");
}

}  // namespace
