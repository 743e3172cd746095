/*
 * Drives a real PrivacyModeMediator through start-up, client deliveries, the end of its interval
 * and shutdown, with a fake client, a fake persistence and a recording observer around it. A test
 * wires the mediator, lets Run pick the first mode, then either delivers from the client or waits
 * for the interval to end. Results are read in three places: the mode through GetInfo, the
 * observer's journal, and the captured log lines. The interval ends without the test calling
 * anything, so its effects are awaited with Eventually, not checked straight away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "pnc_state/PrivacyModeMediator.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/pnc_state/PrivacyFakes.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeMediator;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using pnc::test::FakePrivacyPersistence;
using pnc::test::FakePrivacysetupClient;
using pnc::test::RecordingPrivacyObserver;
using pnc::test::WireMediator;

// Written when the interval runs out; tests wait for it or check its absence, so it must match the
// mediator's text exactly.
const std::string kExpiry =
    "PrivacyModeMediator::UpdatePrModeConnStatusTimeoutEvent call m_pr_mode_phase = E_PMP_ET_StartUpIntervalPhase";

// The EXPECT does not stop the helper: if GetInfo refuses and leaves the any empty, the cast
// throws boost::bad_any_cast and the test ends there.
bool Mode(const PrivacyModeMediator& mediator) {
    boost::any out;
    EXPECT_TRUE(mediator.GetInfo(out, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode));
    return boost::any_cast<bool>(out);
}

class PrivacyModeMediatorTest : public ::testing::Test {
protected:
    // Wired as the component manager wires it, initialised, observed.
    std::unique_ptr<PrivacyModeMediator> Wired(std::optional<bool> stored,
                                               std::chrono::milliseconds interval = 200ms) {
        // Wiring takes whatever m_client and m_observer hold at this moment, so a test that wants
        // another observer must replace the member before calling Wired.
        auto mediator = std::make_unique<PrivacyModeMediator>(interval);
        WireMediator(*mediator, m_client, stored, m_observer);
        return mediator;
    }

    ara::log::CaptureSink m_log;
    std::shared_ptr<FakePrivacysetupClient> m_client = std::make_shared<FakePrivacysetupClient>();
    std::shared_ptr<RecordingPrivacyObserver> m_observer = std::make_shared<RecordingPrivacyObserver>();
};

TEST_F(PrivacyModeMediatorTest, PhasesDecideTheModeAndWhoIsTold) {
    struct Step {
        bool expire;  // wait for the interval to end; else the client delivers
        bool mode;
        bool conn;
    };
    // Only the first field counts here; mode and conn are not read for an expiry step.
    const Step expire{true, false, false};
    struct Row {
        const char* name;
        bool connected_at_run;
        bool client_mode;
        std::optional<bool> stored;
        bool mode_after_run;
        std::vector<Step> steps;
        std::vector<std::string> told;
        bool final_mode;
    };
    // In the lost-connection row the client delivers (false, false): the mode goes to on although
    // the delivered mode is off, because a missing connection after start-up outweighs it. During
    // the interval the same lack of connection changes nothing, so (true, false) leaves the stored
    // off in force. That row and others with no expiry step must finish their checks within the
    // 200 ms, or the expiry would add a "1" as in the third row.
    const std::vector<Row> rows{
        {"connected at Run: its mode at once, nobody told", true, false, std::nullopt, false, {}, {}, false},
        {"stored off, the client connects with on", false, false, false, false, {{false, true, true}}, {"1"}, true},
        {"stored off, the client never connects", false, false, false, false, {expire}, {"1"}, true},
        {"nothing stored, not connected: privacy on", false, false, std::nullopt, true, {}, {}, true},
        {"connection lost afterwards: privacy on", true, false, true, false, {{false, false, false}}, {"1"}, true},
        {"the same mode again is told again", true, false, true, false, {{false, false, true}}, {"0"}, false},
        {"no connection during the interval: nothing", false, false, false, false, {{false, true, false}}, {}, false},
        {"expiry, then the client", false, false, false, false, {expire, {false, false, true}}, {"1", "0"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An expiry line left from an earlier row would end the wait below at once.
        m_log.Clear();
        m_observer = std::make_shared<RecordingPrivacyObserver>();
        // Has to precede Run, which asks the client for its mode and connection; Set itself tells
        // nobody.
        m_client->Set(row.client_mode, row.connected_at_run);
        auto mediator = Wired(row.stored);
        mediator->Run();
        EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::Run SUCCESSFULLY start process for E_PMP_ET_StartUpPhase"));
        EXPECT_EQ(Mode(*mediator), row.mode_after_run);
        for (const auto& step : row.steps) {
            if (step.expire) {
                // In the last row the delivery must follow the expiry: sent earlier, the expected
                // "1" before the "0" would not come about.
                ASSERT_TRUE(Eventually([&] { return m_log.Contains(kExpiry); }));
            } else {
                m_client->Deliver(step.mode, step.conn);
            }
        }
        // Waits only for enough entries, and passes at once when none are expected; the exact
        // comparison after it catches surplus or wrong ones.
        ASSERT_TRUE(Eventually([&] { return m_observer->journal.Entries().size() >= row.told.size(); }));
        EXPECT_EQ(m_observer->journal.Entries(), row.told);
        EXPECT_EQ(Mode(*mediator), row.final_mode);
        mediator->Stop();
    }
}

// A delivery refused while Run was still deciding is not lost: the expiry
// takes the connected client's mode instead of forcing privacy on.
TEST_F(PrivacyModeMediatorTest, ExpiryTakesTheModeOfAConnectedClient) {
    auto mediator = Wired(true);
    // Before Run the mediator refuses the delivery but still answers true, so the log line is what
    // shows the refusal.
    EXPECT_TRUE(m_client->Deliver(false, true));
    EXPECT_TRUE(m_log.Contains(
        "PrivacyModeMediator::UpdatePrModeConnStatusEvent mediator not ready yet or this event is not allowed to be "
        "processed in this phase: E_PMP_ET_StartUpPhase"));
    m_client->Set(false, false);  // Run asked just before the client connected
    mediator->Run();
    // Run found no connection and fell back on the stored true; this holds only until the interval
    // ends.
    EXPECT_TRUE(Mode(*mediator));
    ASSERT_TRUE(Eventually([&] { return !m_observer->journal.Entries().empty(); }));
    // The fake client still reports itself as unconnected at the expiry, so this "0" can only come
    // from the delivery (false, true) refused earlier.
    EXPECT_EQ(m_observer->journal.Entries(), std::vector<std::string>{"0"});
    EXPECT_FALSE(Mode(*mediator));
    mediator->Stop();
}

TEST_F(PrivacyModeMediatorTest, StopDuringTheIntervalReturnsAtOnceAndRefusesWhatComesLater) {
    auto mediator = Wired(false, PrivacyModeMediator::kStartUpInterval);
    mediator->Run();
    BoundedThread stopper([&] { mediator->Stop(); });
    stopper.Join(10s);  // far below the interval
    // Shows that Stop cut the wait short and did not run the expiry's decision on its way out.
    EXPECT_FALSE(m_log.ContainsFragment("UpdatePrModeConnStatusTimeoutEvent call"));
    mediator->Stop();
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::Stop() COMPONENT ALREADY STOPPED!"));
    // After Stop a delivery is again answered with true, yet no observer hears of it.
    EXPECT_TRUE(m_client->Deliver(true, true));
    EXPECT_TRUE(m_log.ContainsFragment("in this phase: E_PMP_ET_UnknowPhase"));
    EXPECT_TRUE(m_observer->journal.Entries().empty());
}

TEST_F(PrivacyModeMediatorTest, DestroyingItDuringTheIntervalJoinsItsThread) {
    auto mediator = Wired(false, PrivacyModeMediator::kStartUpInterval);
    mediator->Run();
    // No Stop comes first, so the destructor alone has to end the wait. The bounded join keeps a
    // hang from blocking the test run.
    BoundedThread destroyer([&] { mediator.reset(); });
    destroyer.Join(10s);
    EXPECT_FALSE(m_log.ContainsFragment("UpdatePrModeConnStatusTimeoutEvent call"));
}

TEST_F(PrivacyModeMediatorTest, MissingPartsOtherKindsAndRegistration) {
    auto mediator = std::make_unique<PrivacyModeMediator>(200ms);
    auto client_kind = PNC_COMPONENT_TYPE::E_PNC_CT_PrivacysetupClient;
    // A persistence is a component but not a privacy-setup client, so the mediator ends up with no
    // client for this kind.
    mediator->SetComponentRef(client_kind, std::make_shared<FakePrivacyPersistence>(false));
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::SetComponentRef ERROR - m_pr_setup_clt is NULL!"));
    auto other_kind = PNC_COMPONENT_TYPE::E_PNC_CT_ZornManager;
    // The client object itself would fit; it is the kind that gets refused.
    mediator->SetComponentRef(other_kind, m_client);
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::SetComponentRef ERROR! comp not mapped"));
    mediator->InitComponentsFactory();
    mediator->Run();
    EXPECT_TRUE(m_log.Contains("ProcessPrMode_StartUp FAILED - exist some NULL objects during this process!"));
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::ProcessPrMode_StartUp FORBIDEN case was reached!"));
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::Run FAILED to start process for E_PMP_ET_StartUpPhase"));
    // With neither client nor persistence Run fails, and the mode stays at privacy on.
    EXPECT_TRUE(Mode(*mediator));

    boost::any out;
    EXPECT_FALSE(mediator->GetInfo(out, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::GetInfo - FAILED - data type not mapped on this provider!"));

    // One entry per object, in registration order; an empty one is skipped.
    m_client->Set(false, true);
    mediator = Wired(std::nullopt);
    auto second = std::make_shared<RecordingPrivacyObserver>();
    mediator->RegisterObs(second);
    // The observer was already registered by Wired; a second entry would show as two "1" notes for
    // one delivery.
    mediator->RegisterObs(m_observer);
    mediator->RegisterObs(nullptr);
    mediator->Run();
    // The empty entry makes the delivery answer false, though both real observers are still told.
    EXPECT_FALSE(m_client->Deliver(true, true));
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::NotifyObservers Warning: some of the registered observers are NULL!"));
    EXPECT_EQ(m_observer->journal.Entries(), std::vector<std::string>{"1"});
    EXPECT_EQ(second->journal.Entries(), std::vector<std::string>{"1"});
    mediator->UnregisterObs(m_observer);
    mediator->EndAllStuff();
    EXPECT_TRUE(m_log.Contains("PrivacyModeMediator::UnregisterObservers() - all the observers was unregistered!"));
    // With the observers gone, the empty one included, the delivery succeeds again and the journal
    // keeps its single entry.
    EXPECT_TRUE(m_client->Deliver(false, true));
    EXPECT_EQ(m_observer->journal.Entries().size(), 1u);
    mediator->Stop();
}

}  // namespace
