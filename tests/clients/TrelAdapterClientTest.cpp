// The PlugAndChargeTrelAdapter client against pnc-someip playing the adapter
// in a process of its own; the adapter prints every set it receives as hex.
#include <gtest/gtest.h>

#include <botan/hex.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/CFieldPush_k.h"
#include "clients/CPnCTrelAdapterClient.h"
#include "platform/log/CaptureSink.h"
#include "tests/clients/ClientDeployment.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/Journal.h"
#include "tests/tools/pnc-someip/Tool_process.h"

namespace {

using namespace pnc::pnc_service::pnc_trel_adapter;
using pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE;
using pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME;
using pnc::someip_tool_test::Tool_process;
using pnc::test::Eventually;
using Bytes = std::vector<unsigned char>;

// Logged when the field has its proxy. Pushes before this point fail with "proxy null", so
// StartAdapter waits for it.
const std::string kFound = "CField_signChallenges_k::SetProxyObserver m_proxyObserver is VALID.";
const std::string kSignWaiting = "CField_signChallenges_k::Handle_Setter - sending the signChallenges might take a while...";
const std::string kSignFailed = "CField_signChallenges_k::Handle_Setter - FAILED - exceptions";
const std::string kSignSet = "CField_signChallenges_k::Handle_Setter - signChallenges - SUCCESSFULLY Set!";
const std::string kReportFailed = "CField_reportUnknownRootCertificates_k::Handle_Setter - FAILED - exceptions";
// A prefix completed by "true" or "false". kSent takes "Yes" or "No" and kForward "SUCCESSFULLY"
// or "FAILED" in the same way.
const std::string kFeedback =
    "CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set - sending back the feedback to the adapter... ok=";
const std::string kSent = "CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set - the feedback was sent to the adapter: ";
const std::string kForward =
    "CPnCTrelAdapterClient::Field_UnknownRootCertificate_Set: Forward the UnknownRootCertificate info to ZornMng - ";

// The id member as the adapter sees it: tag, length 16, the record's first byte, 15 zeros.
std::string IdMember(const std::string& first) { return "7000" "00000010" + first + std::string(30, '0'); }

// The 64 bytes run from 0xA0 to 0xDF without repeating, so a lost or swapped byte shows in the
// adapter's line.
Bytes Signature() {
    Bytes signature;
    for (int i = 0; i < 64; ++i) {
        signature.push_back(static_cast<unsigned char>(0xA0 + i));
    }
    return signature;
}

// The false asks Botan for lower-case digits, which is how the expected set lines are written.
std::string Hex(const Bytes& bytes) { return Botan::hex_encode(bytes, false); }

// Each test starts with a client that is already searching while no adapter is offered yet. A test
// decides itself when, and whether, the adapter appears.
class TrelAdapterClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        pnc::clients_test::WriteClientDeployment();
        m_client = std::make_shared<CPnCTrelAdapterClient>();
        m_client->InitComponentsFactory();
        m_client->Run();
    }
    // Also runs after tests that have stopped the client themselves, so a second Stop has to be
    // harmless.
    void TearDown() override { m_client->Stop(); }

    // The adapter, once the client has found it.
    std::unique_ptr<Tool_process> StartAdapter(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"serve", "PlugAndChargeTrelAdapter"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto adapter = std::make_unique<Tool_process>(arguments);
        EXPECT_TRUE(adapter->WaitForLine("offered PlugAndChargeTrelAdapter 1"));
        // The line may be left from an earlier adapter, so whoever starts several in one test
        // clears the log before each. EXPECT is used because ASSERT can't return from a function
        // that has a result.
        EXPECT_TRUE(Eventually([this] { return m_log.Contains(kFound); }));
        return adapter;
    }

    // Installs routine 2 as the zorn side does, noting each report it gets.
    void InstallReportRoutine(std::function<void()> alsoDo = [] {}) {
        m_client->RegisterCallbackRoutine(
            COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport,
            std::function<UNKNOWN_ROOT_REPORT_OUTCOME(std::string&&, std::string&&, bool)>(
                [this, alsoDo](std::string&& evseId, std::string&& certificate, bool isV2gRoot) {
                    // An entry reads "<evse id> <certificate> <kind>" in hex: the bytes 0x44 and
                    // 0x30 with a V2G root give "44 30 V2G".
                    m_reports.Add(Hex(Bytes(evseId.begin(), evseId.end())) + " " +
                                  Hex(Bytes(certificate.begin(), certificate.end())) + (isV2gRoot ? " V2G" : " PE"));
                    // Runs after the report is noted and before the routine returns, so whatever
                    // it adds to the journal stands between the report and its outcome.
                    alsoDo();
                    return UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
                }));
    }
    // The client's report push, noting "outcome <n>" when it hears what the zorn side made of the report,
    // and with `alsoDo` then.
    bool PushReport(const Bytes& evseId, const Bytes& certificate, bool isV2gRoot, bool ok,
                    std::function<void()> alsoDo = [] {}) {
        return m_client->Field_UnknownRootCertificate_Set(
            evseId, certificate, isV2gRoot, ok, [this, alsoDo](UNKNOWN_ROOT_REPORT_OUTCOME outcome) {
                // The tests expect 1 when the routine answered E_URRO_Stored and 0 when no routine
                // is installed.
                m_reports.Add("outcome " + std::to_string(static_cast<int>(outcome)));
                alsoDo();
            });
    }

    ara::log::CaptureSink m_log;
    pnc::test::Journal m_reports;
    // Declared last and so destroyed first: the routine installed in the client writes to the
    // journal above.
    std::shared_ptr<CPnCTrelAdapterClient> m_client;
};

struct Pushed_record {
    std::string name;
    std::function<bool(CPnCTrelAdapterClient&)> push;
    std::string set;  // the adapter's line
};

// The signature goes out only with ok true. An empty one is then still present with length 0,
// while ok false leaves the member out even if bytes were given. The last member is 0 for ok true
// and 1 for ok false.
TEST_F(TrelAdapterClientTest, EveryPushSetsOneRecordLaidOutByteForByte) {
    // The first number is the size of everything after it, the second the size of the members.
    // With the signature these are 22 bytes for the id (tag 2, length 4, data 16), 70 for the
    // signature (2 + 4 + 64) and 6 for the code (tag 2, value 4, no length): 98, or 0x62. The
    // 4-byte length in front makes 102, or 0x66. Without the signature it is 22 + 6 = 28 (0x1c)
    // and 32 (0x20).
    const std::vector<Pushed_record> records{
        {"signature with ok true",
         [](auto& client) { return client.Field_signChallenges_Set(Signature(), true); },
         "set signChallenges 00000066" "00000062" + IdMember("0c") + "7001" "00000040" + Hex(Signature()) +
             "2002" "00000000"},
        {"signature bytes with ok false",
         [](auto& client) { return client.Field_signChallenges_Set(Signature(), false); },
         "set signChallenges 00000020" "0000001c" + IdMember("0c") + "2002" "00000001"},
        {"no signature bytes with ok true",
         [](auto& client) { return client.Field_signChallenges_Set({}, true); },
         "set signChallenges 00000026" "00000022" + IdMember("0c") + "7001" "00000000" "2002" "00000000"},
        {"report with ok true",
         [this](auto&) { return PushReport({0x44}, {0x30}, true, true); },
         "set reportUnknownRootCertificates 00000020" "0000001c" + IdMember("0b") + "2001" "00000000"},
        {"report with ok false",
         [this](auto&) { return PushReport({0x44}, {0x30}, true, false); },
         "set reportUnknownRootCertificates 00000020" "0000001c" + IdMember("0b") + "2001" "00000001"},
    };
    InstallReportRoutine();
    auto adapter = StartAdapter();
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        EXPECT_TRUE(record.push(*m_client));
        // One line is read for each push, so a surplus set would turn up as the next record's line
        // and fail there. No line at all compares unequal too.
        EXPECT_EQ(adapter->ReadLine(), record.set);
    }
}

TEST_F(TrelAdapterClientTest, AReportReachesTheZornSideBeforeItsOutcomeIsPushed) {
    // Declared ahead of the routine, which holds it by reference, and filled after it. No report
    // may be pushed before StartAdapter has returned.
    std::unique_ptr<Tool_process> adapter;
    // While the routine runs, the adapter has received nothing.
    InstallReportRoutine([&] { m_reports.Add(adapter->ReadLine(std::chrono::milliseconds(200)).value_or("no set yet")); });
    adapter = StartAdapter();
    const Bytes evseId{'D', 'E', '*', 'A', 'B', 'C', '*', 'E', '1'};
    // The zero byte in the middle shows that the certificate is passed on by its length and not
    // cut off like a C string.
    const Bytes certificate{0x30, 0x82, 0x00, 0xFF, 0x0A};

    // The zorn side's outcome, too, is heard before the push.
    EXPECT_TRUE(PushReport(evseId, certificate, true, true, [&] {
        // If the set had already been sent, its line would land in the journal in place of "no set
        // yet" and the comparison below would fail.
        m_reports.Add(adapter->ReadLine(std::chrono::milliseconds(200)).value_or("no set yet"));
    }));
    // The journal gives the order: the report reaches the routine, the adapter has nothing, the
    // outcome is heard, the adapter still has nothing. The set is read only after the push has
    // returned.
    EXPECT_EQ(m_reports.Entries(), (std::vector<std::string>{Hex(evseId) + " " + Hex(certificate) + " V2G", "no set yet",
                                                             "outcome 1", "no set yet"}));
    EXPECT_EQ(adapter->ReadLine(), "set reportUnknownRootCertificates 00000020" "0000001c" + IdMember("0b") +
                                       "2001" "00000000");
    EXPECT_TRUE(m_log.Contains(kForward + "SUCCESSFULLY"));
    EXPECT_TRUE(m_log.Contains(kFeedback + "true"));
    EXPECT_TRUE(m_log.Contains(kSent + "Yes"));

    // ok false: the zorn side hears nothing, the adapter hears response code 1.
    m_log.Clear();
    EXPECT_TRUE(PushReport(evseId, certificate, false, false));
    // Still the four entries from before: with ok false neither the routine nor the outcome
    // callback is called.
    EXPECT_EQ(m_reports.Entries().size(), 4u);
    EXPECT_FALSE(m_log.ContainsFragment(kForward));
    EXPECT_TRUE(m_log.Contains(kFeedback + "true"));
    EXPECT_EQ(adapter->ReadLine(), "set reportUnknownRootCertificates 00000020" "0000001c" + IdMember("0b") +
                                       "2001" "00000001");
}

// The missing routine changes what the caller hears, outcome 0, but not what the adapter gets. Its
// response code is 0 because it follows the ok argument, not the outcome.
TEST_F(TrelAdapterClientTest, WithoutTheZornSidesRoutineTheOutcomeIsStillPushed) {
    auto adapter = StartAdapter();
    EXPECT_TRUE(PushReport({0x44}, {0x30}, false, true));
    EXPECT_TRUE(m_log.Contains(kForward + "FAILED"));
    EXPECT_EQ(m_reports.Entries(), std::vector<std::string>{"outcome 0"}) << "nothing stored";
    EXPECT_EQ(adapter->ReadLine(), "set reportUnknownRootCertificates 00000020" "0000001c" + IdMember("0b") +
                                       "2001" "00000000");
}

struct Adapter_behaviour {
    std::string name;
    std::vector<std::string> options;
    bool accepted;
    // A lower bound, since a loaded machine may add slices. It is 1 where the answer is late or
    // never comes, and 0 where it comes at once.
    std::size_t leastWaitingLines;
};

// Each waiting line ends a slice of waiting without the answer: a push has no
// more of them than slices fit into its time, however long a loaded machine
// makes that, nor more than fit into the layer's reply timeout.
TEST_F(TrelAdapterClientTest, APushCountsOnlyWhenTheAdapterAcceptsTheSet) {
    // Dividing two durations gives a whole number and drops the remainder, which is why the upper
    // limit below adds one.
    const std::size_t slicesInTimeout = pnc::clients_test::kReplyTimeout / CFieldPush_k::kWaitSlice;
    // An answer after 250 ms still counts as accepted: waiting alone doesn't fail a push, but an
    // error or a missing answer does.
    const std::vector<Adapter_behaviour> behaviours{
        {"the adapter echoes", {"--answer", "echo"}, true, 0},
        {"the adapter answers with an error", {"--answer", "error"}, false, 0},
        {"the adapter does not answer", {"--answer", "never"}, false, 1},
        {"the adapter answers after 250 ms", {"--delay-ms", "250"}, true, 1},
    };
    // One client per adapter, each the only one that looks for it.
    m_client->Stop();
    for (const auto& behaviour : behaviours) {
        SCOPED_TRACE(behaviour.name);
        auto client = std::make_shared<CPnCTrelAdapterClient>();
        client->InitComponentsFactory();
        // Without this, StartAdapter would find the previous round's line and return before the
        // new client has its proxy.
        m_log.Clear();
        client->Run();
        auto adapter = StartAdapter(behaviour.options);
        m_log.Clear();
        // Starts as the opposite of what is expected, so that a push that never assigned its
        // result can't pass.
        bool accepted = !behaviour.accepted;
        std::chrono::steady_clock::duration took{};
        // The push runs in a thread of its own so that the join can limit how long a hanging one
        // holds up the test. Both results are plain variables, read after the join.
        pnc::test::BoundedThread push([&] {
            const auto start = std::chrono::steady_clock::now();
            accepted = client->Field_signChallenges_Set(Signature(), true);
            took = std::chrono::steady_clock::now() - start;
        });
        push.Join(20 * pnc::clients_test::kReplyTimeout);
        EXPECT_EQ(accepted, behaviour.accepted);
        EXPECT_EQ(m_log.Contains(kSignSet), behaviour.accepted);
        EXPECT_EQ(m_log.Contains(kSignFailed), !behaviour.accepted);
        EXPECT_GE(m_log.Count(kSignWaiting), behaviour.leastWaitingLines);
        // A waiting line needs a full slice, so the quotient is cut down: a push that took 3.6
        // slices may have logged at most 3.
        EXPECT_LE(m_log.Count(kSignWaiting), static_cast<std::size_t>(took / CFieldPush_k::kWaitSlice));
        EXPECT_LE(m_log.Count(kSignWaiting), slicesInTimeout + 1);
        // This client has to stop searching before the next round starts its own, which must be
        // the only one looking for the adapter.
        client->Stop();
    }
}

// A push without a proxy fails at once and is dropped, not kept until the adapter comes.
TEST_F(TrelAdapterClientTest, APushBeforeTheAdapterIsFoundFailsAndIsNotSentLater) {
    EXPECT_FALSE(m_client->Field_signChallenges_Set(Signature(), true));
    EXPECT_TRUE(m_log.Contains("CField_signChallenges_k::Handle_Setter data.size() = 64"));
    EXPECT_TRUE(m_log.Contains("CField_signChallenges_k::Handle_Setter - FAILED - proxy null"));
    EXPECT_TRUE(m_log.Contains("CPnCTrelAdapterClient::Field_signChallenges_Set FAILED"));

    // The same client goes on searching and finds the adapter, so the silence that follows isn't
    // due to a missing connection.
    auto adapter = StartAdapter();
    EXPECT_EQ(adapter->ReadLine(std::chrono::milliseconds(300)), std::nullopt);
}

// The client had its proxy and its routine before the stop, so both pushes fail because of Stop
// and not for want of either.
TEST_F(TrelAdapterClientTest, AfterStopNeitherTheZornSideNorTheAdapterIsReached) {
    InstallReportRoutine();
    auto adapter = StartAdapter();
    m_client->Stop();
    EXPECT_TRUE(m_log.Contains("CPnCTrelAdapterClient::StopService - Working process STOPPED!"));
    m_log.Clear();
    EXPECT_FALSE(PushReport({0x44}, {0x30}, true, true));
    EXPECT_FALSE(m_client->Field_signChallenges_Set(Signature(), true));
    // Not even an outcome is noted: after Stop, neither the routine nor the caller's callback
    // runs, though ok was true.
    EXPECT_TRUE(m_reports.Entries().empty());
    EXPECT_TRUE(m_log.Contains(kFeedback + "false"));
    EXPECT_TRUE(m_log.Contains(kSent + "No"));
    EXPECT_TRUE(m_log.Contains("CPnCTrelAdapterClient::Field_signChallenges_Set FAILED"));
    // The adapter is still running and would print a set, so a quiet 300 ms means that none was
    // sent.
    EXPECT_EQ(adapter->ReadLine(std::chrono::milliseconds(300)), std::nullopt);
}

// Pushes of both fields from two threads while the adapter appears and the
// client stops: every call returns, and nothing races.
TEST_F(TrelAdapterClientTest, PushesWhileTheAdapterAppearsAndTheClientStops) {
    InstallReportRoutine();
    std::atomic<bool> pushing{true};
    std::atomic<int> accepted{0};
    // Repeats a push until told to stop and counts those accepted. Refused pushes are expected
    // while there is no adapter yet and again after Stop.
    const auto pushLoop = [&](const std::function<bool()>& push) {
        while (pushing) {
            accepted += push() ? 1 : 0;
        }
    };
    pnc::test::BoundedThread signatures([&] { pushLoop([&] { return m_client->Field_signChallenges_Set(Signature(), true); }); });
    pnc::test::BoundedThread reports(
        [&] { pushLoop([&] { return PushReport({0x44}, {0x30}, true, true); }); });

    // Started directly and not through StartAdapter, so that the pushes keep running into the
    // moment at which the adapter is found.
    Tool_process adapter({"serve", "PlugAndChargeTrelAdapter"});
    // Its set lines are read all along, so that it never waits for its output to be taken.
    std::atomic<bool> reading{true};
    pnc::test::BoundedThread reader([&] {
        while (reading) {
            // The short time limit lets the loop notice that reading has ended even when no more
            // lines come.
            adapter.ReadLine(std::chrono::milliseconds(50));
        }
    });
    // Ten accepted pushes show that the adapter has been found and is answering before the client
    // is stopped.
    ASSERT_TRUE(Eventually([&] { return accepted >= 10; }));
    m_client->Stop();
    // Taken once Stop has returned. Two threads push, each with one call at a time, so at most two
    // pushes can still be under way and raise the count.
    const int acceptedAtStop = accepted;
    // Both threads go on pushing into the stopped client for this long, which gives a wrongly
    // accepted push time to be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pushing = false;
    signatures.Join();
    reports.Join();
    // The reader ends after both pushing threads have, so that the adapter's output is still taken
    // while a last push may be waiting for its answer.
    reading = false;
    reader.Join();
    // A push in flight at Stop may still end well; none starts afterwards.
    EXPECT_LE(accepted - acceptedAtStop, 2);
}

}  // namespace
