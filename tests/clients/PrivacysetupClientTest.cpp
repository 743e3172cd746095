/*
 * Runs the privacy-setup client and its wrapper against a peer that the fixture starts, drops and
 * restarts. The wrapper reads the first group's locationData from the peer, and the client hands
 * privacy mode and connection state as a pair to the mediator's callback, which records each pair
 * in a journal. Tests compare the whole journal, so a missing, repeated or reordered hand-on fails
 * them. The peer has to be started before the configuration is written, as that names its
 * endpoint, and the configuration before the client runs. Log lines serve as the signal for steps
 * that hand nothing on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clients/CServicePrivacysetupClient.h"
#include "clients/CServicePrivacysetupProxyWrapper.h"
#include "platform/log/CaptureSink.h"
#include "tests/clients/PrivacysetupPeerFixture.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"

namespace {

using namespace std::chrono_literals;
using ara::rest::SubscriptionState;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupClient;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupProxyWrapper;
using pnc::test::Eventually;

constexpr const char* kAttempt = "CServicePrivacysetupProxyWrapper::SubscribePrivacysetupPrivacyGroups ";

// Lets the test report subscription states as the zorn library would.
class StateReportingWrapper : public CServicePrivacysetupProxyWrapper {
public:
    using CServicePrivacysetupProxyWrapper::CServicePrivacysetupProxyWrapper;
    using CServicePrivacysetupProxyWrapper::FSubscriptionStateCallback;
};

// One callback call as text: Delivery(true, false) gives "(true, false)", privacy on and the
// connection lost.
std::string Delivery(bool prMode, bool conn) {
    return std::string("(") + (prMode ? "true" : "false") + ", " + (conn ? "true" : "false") + ")";
}

class PrivacysetupClientTest : public pnc::test::PrivacysetupPeerFixture {
protected:
    // The client over a wrapper with a short watchdog period, the mediator's
    // callback recording what it receives.
    void StartClient(std::chrono::milliseconds period = 100ms) {
        m_wrapper = std::make_shared<StateReportingWrapper>(period, 10ms);
        // Each start builds a new pair, as a wrapper serves only one running period; the tests
        // that loop over cases depend on this.
        m_client = std::make_shared<CServicePrivacysetupClient>(m_wrapper);
        // Registered before Run, since a change that comes without a callback is kept in the
        // client but not handed on.
        RegisterRecorder();
        m_client->InitComponentsFactory();
        m_client->Run();
    }

    // A new journal of deliveries for the mediator's callback.
    void RegisterRecorder() {
        // The callback holds its own reference to the journal, so a client from an earlier case
        // can't write into the new one.
        m_deliveries = std::make_shared<pnc::test::Journal>();
        m_client->RegisterUpdatePrModeConnStatus([deliveries = m_deliveries](bool prMode, bool conn) {
            deliveries->Add(Delivery(prMode, conn));
            return true;
        });
    }

    void TearDown() override {
        // A test that builds no client of its own leaves this null.
        if (m_client) {
            m_client->Stop();
        }
    }

    // Polls until the list is equal in full. It returns at the first match, so a delivery that
    // comes later goes unnoticed here.
    bool DeliveriesBecome(const std::vector<std::string>& expected) {
        return Eventually([&] { return m_deliveries->Entries() == expected; });
    }

    // Counts from the last Clear of the sink, and more lines than asked for also pass.
    bool Logged(const std::string& text, std::size_t times = 1) {
        return Eventually([&] { return m_log.Count(text) >= times; });
    }

    // Declared before the client and wrapper, so it is destroyed after them and can still take
    // what they log while they go.
    ara::log::CaptureSink m_log;
    std::shared_ptr<pnc::test::Journal> m_deliveries;
    std::shared_ptr<StateReportingWrapper> m_wrapper;
    std::shared_ptr<CServicePrivacysetupClient> m_client;
};

TEST_F(PrivacysetupClientTest, TheFirstGroupsLocationDataGivesThePrivacyModeAfterTheConnection) {
    struct Case {
        std::optional<bool> locationData;
        std::vector<std::string> deliveries;
        bool prMode;
    };
    // locationData true means privacy off. The connection is told first with privacy still on, so
    // only true brings a second delivery; false and an absent field both leave it on, and nothing
    // changes.
    const std::vector<Case> cases{{true, {"(true, true)", "(false, true)"}, false},
                                  {false, {"(true, true)"}, true},
                                  {std::nullopt, {"(true, true)"}, true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.locationData ? (*entry.locationData ? "true" : "false") : "absent");
        // The last two cases wait for the same line, so without this the third would be satisfied
        // by the second's.
        m_log.Clear();
        StartPeer(entry.locationData);
        WriteClientConfiguration({PeerEndpoint()});
        StartClient();
        ASSERT_TRUE(Logged(std::string(kAttempt) +
                           "retrieved and forwarded the initial pr_mode = " + (entry.prMode ? "true" : "false")));
        EXPECT_EQ(m_deliveries->Entries(), entry.deliveries);
        // Starts as the opposite of the expected value, so a call that leaves it unwritten fails.
        bool prMode = !entry.prMode;
        EXPECT_TRUE(m_client->GetPrivacyMode(prMode));
        EXPECT_EQ(prMode, entry.prMode);
        m_client->Stop();
    }
}

// An update of another group leaves the privacy mode as it was, and hands
// nothing on.
TEST_F(PrivacysetupClientTest, UpdatesAreReadFromTheFirstGroupWhicheverGroupChanged) {
    const std::string forwarded =
        "CServicePrivacysetupProxyWrapper FPostUpdateCallback retrieved and forward successfully pr_mode = ";
    StartPeer(true);
    m_peer->AddGroup(false);
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)"}));

    m_peer->PrivacyGroups()->GetElements().at(1)->SetFieldValue("locationData", true);
    ASSERT_TRUE(Logged("CServicePrivacysetupProxyWrapper FPostUpdateCallback obj caller name = privacyGroup2"));
    EXPECT_EQ(m_deliveries->Entries(), (std::vector<std::string>{"(true, true)", "(false, true)"}));

    // The second group now says true and the first false, so privacy turning on can only come from
    // the first.
    ASSERT_TRUE(m_peer->SetLocationData(false));
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)", "(true, true)"}));
    // The line follows the hand-on.
    EXPECT_TRUE(Logged(forwarded + "true"));
    // The second group's update was seen, yet it forwarded no value.
    EXPECT_EQ(m_log.Count(forwarded + "false"), 0u);
    EXPECT_EQ(m_log.Count(forwarded + "true"), 1u);
}

TEST_F(PrivacysetupClientTest, WithoutGroupsEveryAttemptFailsAndPrivacyStaysOn) {
    StartPeer(true);
    m_peer->RemoveFirstGroup();
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    // Three lines show that the watchdog keeps trying after a failure.
    ASSERT_TRUE(Logged(std::string(kAttempt) + "still not subscribed, try again...", 3));
    EXPECT_TRUE(m_log.Contains(std::string(kAttempt) + "m_pr_groups_resource->GetPrivacyGroupObjects ok = false"));
    bool prMode = false;
    // The call reports failure but still writes the output: it goes from false to true, the mode
    // assumed while nothing was read.
    EXPECT_FALSE(m_client->GetPrivacyMode(prMode));
    EXPECT_TRUE(prMode);
    EXPECT_TRUE(m_deliveries->Entries().empty());
}

TEST_F(PrivacysetupClientTest, ALostPeerIsToldAtOnceAndItsReturnToo) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)"}));

    m_peer.reset();
    // Only the connection changes in the pair; the privacy mode keeps the last value read, false.
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)", "(false, false)"}));
    EXPECT_TRUE(m_log.Contains(
        "CServicePrivacysetupProxyWrapper FSubscriptionStateCallback connection/subscription is FAILED!! - "
        "SubscriptionState = kInvalid"));

    // The mode is already known to be off, so the return takes one delivery, not the two of a
    // first connection.
    RestartPeer(true);
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)", "(false, false)", "(false, true)"}));
}

TEST_F(PrivacysetupClientTest, ARemovedGroupLosesTheConnectionUntilAGroupIsAdded) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)"}));

    m_peer->RemoveFirstGroup();
    ASSERT_TRUE(
        Logged("CServicePrivacysetupProxyWrapper FSubscriptionStateCallback connection/subscription  not in a managed "
               "state. - SubscriptionState = kCanceled"));
    // The wait below must see an attempt made after the cancellation, not one from the start.
    // Attempts repeat, so clearing one away does no harm.
    m_log.Clear();
    ASSERT_TRUE(Logged(std::string(kAttempt) + "still not subscribed, try again..."));
    // The attempt hands the lost connection on after it logged its line.
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)", "(false, false)"}));

    m_peer->AddGroup();
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)", "(false, false)", "(false, true)"}));
}

TEST_F(PrivacysetupClientTest, TwoServicesOfThatNameDropTheZornClientAndEveryAttemptMakesANewOne) {
    StartPeer(true);
    // The URI differs but the name is the same, so the client's search finds two services.
    m_peer->Server().Add(std::make_shared<zorn::ServerService>(
        ara::rest::Uuid(), ara::rest::Uri::Builder("/privacysetup2").ToUri(), "privacysetup"));
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    // The second exception comes from a later attempt, which searched again from the beginning.
    ASSERT_TRUE(Logged(std::string(kAttempt) + "EXCEPTION:Invalid amount of services found", 2));
    EXPECT_FALSE(m_log.ContainsFragment("PrivacysetupClient::Make ok"));
    EXPECT_TRUE(m_deliveries->Entries().empty());
}

// The library may end a subscription for good (kCanceled) or renew it
// (kResubscribe) without reporting a lost connection first: a renewal that
// fails then counts as the loss, and a later success as the return.
TEST_F(PrivacysetupClientTest, AFailedRenewalAfterACancelledSubscriptionLosesTheConnection) {
    for (const auto state : {SubscriptionState::kCanceled, SubscriptionState::kResubscribe}) {
        SCOPED_TRACE(static_cast<int>(state));
        m_log.Clear();
        StartPeer(true);
        // With the peer gone before the client starts, real attempts fail and the states below
        // come from the test alone.
        m_peer.reset();
        WriteClientConfiguration({PeerEndpoint()});
        StartClient();
        ASSERT_TRUE(Logged(std::string(kAttempt) + "still not subscribed, try again..."));
        m_wrapper->FSubscriptionStateCallback(nullptr, SubscriptionState::kSubscribed);
        // Read without waiting, so this relies on the delivery being made inside the callback call
        // above.
        ASSERT_EQ(m_deliveries->Entries(), (std::vector<std::string>{"(true, true)"}));

        m_wrapper->FSubscriptionStateCallback(nullptr, state);
        ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(true, false)"}));
        EXPECT_TRUE(
            m_log.Contains(std::string(kAttempt) + "renewal after a cancelled subscription failed, connection lost"));

        RestartPeer(true);
        // No mode was read before this return, so privacy is still on when the connection is told,
        // and the value read then turns it off.
        ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(true, false)", "(true, true)", "(false, true)"}));
        m_client->Stop();
    }
}

TEST_F(PrivacysetupClientTest, StopWakesTheWatchdogAndUnsubscribesEveryGroup) {
    StartPeer(true);
    m_peer->AddGroup();
    WriteClientConfiguration({PeerEndpoint()});
    StartClient(CServicePrivacysetupProxyWrapper::kWatchdogPeriod);
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)"}));
    // The counts below then cover only what Stop and the repeated unsubscribing log.
    m_log.Clear();

    const auto before = std::chrono::steady_clock::now();
    m_client->Stop();
    // This shows a woken watchdog only as long as kWatchdogPeriod is longer than the 2 s allowed.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_TRUE(m_log.Contains("CServicePrivacysetupClient::Stop SUCCESSFULLY"));
    EXPECT_EQ(m_log.Count("CServicePrivacysetupProxyWrapper FSubscriptionStateCallback connection/subscription  not "
                          "in a managed state. - SubscriptionState = kCanceled"),
              2u);

    // Stop has already unsubscribed both groups, so this second call enters and returns true
    // without logging another success.
    EXPECT_TRUE(m_wrapper->UnsubscribeResources());
    EXPECT_EQ(m_log.Count("CServicePrivacysetupProxyWrapper::UnsubscribeResources In"), 2u);
    EXPECT_EQ(m_log.Count("CServicePrivacysetupProxyWrapper::UnsubscribeResources SUCCESSFULLY!"), 1u);
}

// A wrapper serves one running period; a watchdog started after it ends at once and is joined all the
// same, also when the client goes while it runs.
void RunStopRunAndRelease() {
    auto client = std::make_shared<CServicePrivacysetupClient>(std::make_shared<CServicePrivacysetupProxyWrapper>());
    client->InitComponentsFactory();
    client->Run();
    client->Stop();
    client->Run();
    client.reset();
    // EXPECT_EXIT needs the child to exit by itself; code 0 is reached only if the release above
    // returned.
    std::exit(0);
}

TEST_F(PrivacysetupClientTest, RunStopRunAndReleaseEndNothing) {
    // This style runs the test binary anew for the child instead of going on from a fork, which
    // would carry over only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunStopRunAndRelease(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PrivacysetupClientTest, AnEmptyMediatorCallbackIsRefusedAndTheRegisteredOneStays) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    // Built by hand, as StartClient leaves no room for the empty registration between the
    // recorder's and Run.
    m_wrapper = std::make_shared<StateReportingWrapper>(100ms, 10ms);
    m_client = std::make_shared<CServicePrivacysetupClient>(m_wrapper);
    RegisterRecorder();
    m_client->RegisterUpdatePrModeConnStatus(nullptr);
    EXPECT_TRUE(m_log.Contains("CServicePrivacysetupClient::RegisterUpdatePrModeConnStatus FAILED"));
    m_client->InitComponentsFactory();
    m_client->Run();
    ASSERT_TRUE(DeliveriesBecome({"(true, true)", "(false, true)"}));
}

TEST_F(PrivacysetupClientTest, AChangeBeforeTheMediatorRegisteredIsKeptButNotReplayed) {
    StartPeer(true);
    WriteClientConfiguration({PeerEndpoint()});
    m_wrapper = std::make_shared<StateReportingWrapper>(100ms, 10ms);
    m_client = std::make_shared<CServicePrivacysetupClient>(m_wrapper);
    m_client->InitComponentsFactory();
    m_client->Run();
    ASSERT_TRUE(Logged("CServicePrivacysetupClient::Pr_mode_writter - mediator callback is not set yet..."));
    // Starts true, so false proves that the peer's value was stored although nobody was told.
    bool prMode = true;
    EXPECT_TRUE(m_client->GetPrivacyMode(prMode));
    EXPECT_FALSE(prMode);
}

TEST(PrivacysetupClientWithoutWrapperTest, EveryStepLogsItsFailureAndTheFlagsStillMove) {
    ara::log::CaptureSink log;
    CServicePrivacysetupClient client(nullptr);
    client.InitComponentsFactory();
    // The flags tell that a step was called, not that it succeeded: all three steps fail here and
    // only the log says so.
    EXPECT_TRUE(client.IsFactoryDone());
    client.Run();
    EXPECT_TRUE(client.IsRunning());
    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_TRUE(
        log.Contains("CServicePrivacysetupClient::InitComponentsFactory() something FAILED during initialization"));
    EXPECT_TRUE(log.Contains("CServicePrivacysetupClient::Run() something FAILED when start running"));
    EXPECT_TRUE(log.Contains("CServicePrivacysetupClient::Stop FAILED - some issue occurs during the Stop process..."));
}

}  // namespace
