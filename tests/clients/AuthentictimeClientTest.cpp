// The AuthenticTime client against pnc-someip serving the service in a
// process of its own: every request is a field get of what the peer serves.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "clients/authentictime/CServiceAuthentictimeClient.h"
#include "clients/authentictime/CServiceAuthentictimeProxyWrapper.h"
#include "platform/log/CaptureSink.h"
#include "tests/clients/ClientDeployment.h"
#include "tests/common/BoundedThread.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::pnc_service::pnc_authentictime_clt;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::someip_tool_test::Tool_process;

// The tests look for these texts as the client logs them, so a rewording in the client has to be
// repeated here.
const std::string kNotFound = "CServiceAuthentictimeProxyWrapper::Get_times error - m_ara_proxy - is still NULL!";
const std::string kGetFailed = "CServiceAuthentictimeProxyWrapper::Get_times - FAILED - exceptions";
const std::string kNotValid = "CField_times::Update_FieldData: warning - time value not valid!";
const std::string kNoneAccepted =
    "CField_times::Update_FieldData FAILED - authentictime data not valid or not available";
// Ends where the digits of the year begin, which is why it is searched as a fragment and not as a
// whole line.
const std::string kYearLine = "CField_times::Update_FieldData: times value: year = ";

// One entry of the times field with both markers, in the tool's text form.
std::string Entry(unsigned year, unsigned month, unsigned day, unsigned hour = 10, unsigned minute = 20,
                  unsigned second = 30) {
    // The numbers go out unchecked, so that impossible dates such as month 13 reach the client.
    // The text holds no blank, because blanks separate the entries of an update command.
    return "m0=1,year=" + std::to_string(year) + ",month=" + std::to_string(month) + ",day=" + std::to_string(day) +
           ",hour=" + std::to_string(hour) + ",minute=" + std::to_string(minute) + ",second=" + std::to_string(second) +
           ",m9=4";
}

// Gives each test a running client of its own and a log that captures from before the client
// exists. Tests that need the service call StartPeer first, then read through Read and judge both
// the result and the lines logged.
class AuthentictimeClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the client is created and run, so that the quick discovery and the short
        // reply timeout are in place when it looks for the service.
        pnc::clients_test::WriteClientDeployment();
        m_client = std::make_shared<CServiceAuthentictimeClient>(std::make_shared<CServiceAuthentictimeProxyWrapper>());
        m_client->InitComponentsFactory();
        m_client->Run();
    }
    // A test may have stopped the client already, so Stop has to bear a second call.
    void TearDown() override { m_client->Stop(); }

    // The peer, once the client has found it.
    std::unique_ptr<Tool_process> StartPeer(const std::vector<std::string>& values) {
        std::vector<std::string> arguments{"serve", "AuthenticTime"};
        for (const auto& value : values) {
            arguments.insert(arguments.end(), {"--value", "times", value});
        }
        auto peer = std::make_unique<Tool_process>(arguments);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
        // failed wait the test still goes on with the peer.
        EXPECT_TRUE(peer->WaitForLine("offered AuthenticTime 1"));
        // The peer's offer alone does not show that the client has found it, and a reading before
        // that fails as it does without a peer. The line stays in the log until Clear, so a second
        // peer started in the same test would not be waited for.
        EXPECT_TRUE(pnc::test::Eventually([this] {
            return m_log.Contains("Authentictime CField_times::SubscribeToNotifier SUCCESSFULLY for: times field");
        }));
        return peer;
    }

    bool Read(boost::any& value) {
        return m_client->GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime);
    }

    // Declared before the client, so it is destroyed after it.
    ara::log::CaptureSink m_log;
    std::shared_ptr<CServiceAuthentictimeClient> m_client;
};

struct Served_times {
    std::string name;
    std::vector<std::string> entries;
    bool accepted;
    // Compared only when an entry is accepted; the refused cases leave it empty.
    AuthentictimeValues time;
    // Counts entries refused for their date or time. An entry passed over for a missing member or
    // a wrong marker adds none.
    std::size_t notValidLines;
    // True for refused dates too: 1970-1-1 logs its year before it is skipped. Only the entry
    // without its second logs none.
    bool valueLines;
};

TEST_F(AuthentictimeClientTest, EveryReadingTakesTheFirstAcceptableEntryServedNow) {
    // The cases sit on both sides of each limit: 1970-1-1 is refused and 1970-1-2 taken, second 60
    // is taken and 61 refused. 2100 is no leap year, being divisible by 100 but not by 400, while
    // 2000 is one.
    const std::vector<Served_times> cases{
        {"first entry without member 0 passed over",
         {"year=2020,month=5,day=6,hour=7,minute=8,second=9,m9=4", Entry(2023, 1, 1)},
         true, {2023, 1, 1, 10, 20, 30}, 0, true},
        {"first entry with member 9 not 4 passed over",
         {"m0=1,year=2021,month=5,day=6,hour=7,minute=8,second=9,m9=3", Entry(2022, 2, 3, 4, 5, 6)},
         true, {2022, 2, 3, 4, 5, 6}, 0, true},
        {"2023-1-1 accepted", {Entry(2023, 1, 1, 0, 0, 0)}, true, {2023, 1, 1, 0, 0, 0}, 0, true},
        {"1970-1-1 skipped", {Entry(1970, 1, 1)}, false, {}, 1, true},
        {"1970-1-1 skipped, the next entry used", {Entry(1970, 1, 1), Entry(2024, 6, 7)}, true,
         {2024, 6, 7, 10, 20, 30}, 1, true},
        {"1970-1-2 accepted", {Entry(1970, 1, 2)}, true, {1970, 1, 2, 10, 20, 30}, 0, true},
        {"1969-6-1 skipped", {Entry(1969, 6, 1)}, false, {}, 1, true},
        {"9999-12-31 accepted", {Entry(9999, 12, 31)}, true, {9999, 12, 31, 10, 20, 30}, 0, true},
        {"10000-1-1 skipped", {Entry(10000, 1, 1)}, false, {}, 1, true},
        {"0-0-0 skipped", {Entry(0, 0, 0)}, false, {}, 1, true},
        {"month 13 skipped", {Entry(2023, 13, 1)}, false, {}, 1, true},
        {"day 32 skipped", {Entry(2023, 1, 32)}, false, {}, 1, true},
        {"30 February skipped", {Entry(2030, 2, 30)}, false, {}, 1, true},
        {"31 April skipped", {Entry(2023, 4, 31)}, false, {}, 1, true},
        {"29 February of a common year skipped", {Entry(2023, 2, 29)}, false, {}, 1, true},
        {"29 February of a leap year accepted", {Entry(2024, 2, 29)}, true, {2024, 2, 29, 10, 20, 30}, 0, true},
        {"29 February 2100 skipped", {Entry(2100, 2, 29)}, false, {}, 1, true},
        {"29 February 2000 accepted", {Entry(2000, 2, 29)}, true, {2000, 2, 29, 10, 20, 30}, 0, true},
        {"hour 24 skipped", {Entry(2023, 1, 1, 24, 0, 0)}, false, {}, 1, true},
        {"minute 60 skipped", {Entry(2023, 1, 1, 0, 60, 0)}, false, {}, 1, true},
        {"second 61 skipped", {Entry(2023, 1, 1, 0, 0, 61)}, false, {}, 1, true},
        {"a leap second accepted", {Entry(2016, 12, 31, 23, 59, 60)}, true, {2016, 12, 31, 23, 59, 60}, 0, true},
        {"entry without the second skipped", {"m0=1,year=2023,month=1,day=1,hour=0,minute=0,m9=4"}, false, {}, 0,
         false},
    };
    // No case expects 2000-1-1, so a reading that still gave this first value would be noticed.
    auto peer = StartPeer({Entry(2000, 1, 1)});
    for (const auto& served : cases) {
        SCOPED_TRACE(served.name);
        std::string command = "update times";
        for (const auto& entry : served.entries) {
            command += " " + entry;
        }
        peer->WriteLine(command);
        // Reading before the peer confirms the update could still get the entries of the case
        // before.
        ASSERT_TRUE(peer->WaitForLine("updated times"));
        // The counts below are for this case alone, so the lines of earlier ones must go.
        m_log.Clear();

        // A string is no type a reading delivers, so finding it again shows that a failed reading
        // left the value alone.
        boost::any value = std::string("untouched");
        EXPECT_EQ(Read(value), served.accepted);
        if (served.accepted) {
            // The cast throws if the value holds another type, which fails the test as well.
            EXPECT_EQ(boost::any_cast<AuthentictimeValues>(value), served.time);
        } else {
            EXPECT_EQ(boost::any_cast<std::string>(value), "untouched");
            EXPECT_TRUE(m_log.Contains(kNoneAccepted));
        }
        // With 1970-1-1 followed by 2024-6-7 the first entry logs one line and the second is
        // returned, so the reading succeeds with a count of 1.
        EXPECT_EQ(m_log.Count(kNotValid), served.notValidLines);
        EXPECT_EQ(m_log.ContainsFragment(kYearLine), served.valueLines);
    }

    // An empty field value: the get brings nothing, so no entry is looked at.
    peer->WriteLine("update times");
    ASSERT_TRUE(peer->WaitForLine("updated times"));
    // The last case was refused and left kNoneAccepted in the log, which would fail the check
    // below.
    m_log.Clear();
    boost::any value;
    EXPECT_FALSE(Read(value));
    EXPECT_FALSE(m_log.Contains(kNoneAccepted));
}

TEST_F(AuthentictimeClientTest, OnlyKindOneIsAnswered) {
    // With the service found and a valid time served, a refusal can only come from the kind asked
    // for.
    auto peer = StartPeer({Entry(2023, 1, 1)});
    for (const auto kind : {COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN,
                            COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_ImmobilizerIsLocked,
                            COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode}) {
        boost::any value = std::string("untouched");
        EXPECT_FALSE(m_client->GetInfo(value, COMMON_INFO_DATA_TYPE_DISPATCHER{kind}));
        EXPECT_EQ(boost::any_cast<std::string>(value), "untouched");
    }
}

TEST_F(AuthentictimeClientTest, WithoutThePeerAReadingFailsAtOnce) {
    boost::any value;
    EXPECT_FALSE(Read(value));
    EXPECT_TRUE(m_log.Contains(kNotFound));
}

TEST_F(AuthentictimeClientTest, AStoppedPeerFailsTheReadingWithinTheDeploymentTimeout) {
    auto peer = StartPeer({Entry(2023, 1, 1)});
    boost::any value;
    // Shows that the connection works, so that the later failure comes from the suspended peer.
    ASSERT_TRUE(Read(value));
    ASSERT_TRUE(peer->Suspend());
    // Starts as true, so the check below fails unless the reading really returned false.
    bool answered = true;
    // Read on another thread, so that a reading without end cannot hang the test itself; the limit
    // is 20 times 1000 ms, or 20 seconds.
    pnc::test::BoundedThread reader([&] { answered = Read(value); });
    // Bounded by the layer's reply timeout; a generous limit only catches a wait without end.
    reader.Join(20 * pnc::clients_test::kReplyTimeout);
    EXPECT_FALSE(answered);
    // This line and not kNotFound: the client still has its proxy, and it is the get that fails.
    EXPECT_TRUE(m_log.Contains(kGetFailed));
    // A stopped process acts on no signal but SIGKILL until it is continued, so the peer is woken
    // before it is ended.
    peer->Kill(SIGCONT);
}

TEST_F(AuthentictimeClientTest, AfterStopAReadingFailsWithoutALine) {
    auto peer = StartPeer({Entry(2023, 1, 1)});
    boost::any value;
    ASSERT_TRUE(Read(value));
    // The peer keeps running, so the failure below is due to the stopped client.
    m_client->Stop();
    // Cleared after Stop, so that lines logged while stopping do not count against the empty log
    // expected below.
    m_log.Clear();
    EXPECT_FALSE(Read(value));
    EXPECT_TRUE(m_log.Lines().empty());
}

}  // namespace
