// A privacy-setup peer that never stops talking, or lists more groups than
// are followed, holds neither the client's memory nor its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "clients/CServicePrivacysetupClient.h"
#include "clients/CServicePrivacysetupProxyWrapper.h"
#include "clients/PrivacysetupClient.h"
#include "platform/log/CaptureSink.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/client/events/EventStream.h"
#include "platform/zorn/client/events/EventStreamListener.h"
#include "platform/zorn/client/rest/Client.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/clients/PrivacysetupPeerFixture.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/HeapPeak.h"
#include "tests/common/HttpChunk.h"
#include "tests/common/Journal.h"
#include "tests/common/ThreadCount.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupClient;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupProxyWrapper;
using pnc::test::ChangingGroup;
using pnc::test::Eventually;
using pnc::test::HeapPeak;
using pnc::test::HostilePrivacysetupPeer;
using pnc::test::MegabyteExtension;

constexpr std::size_t kMiB = 1024 * 1024;
// What a hostile answer writes at most: far more than any cap lets in, and
// enough to show on the heap of a client that keeps it.
constexpr std::size_t kHostileBytes = 64 * kMiB;
constexpr const char* kStreamThread = "pnc-zorn-events";
constexpr const char* kConfigurationPath = "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/privacysetup_conf.json";
#if defined(__SANITIZE_THREAD__)
// A lone stream may read the client's whole budget, and ThreadSanitizer
// makes the parse of each of its lines cost some thirty times what it costs
// under AddressSanitizer (a flood of 1-byte lines takes over a core): the
// CPU time such a stream costs, and the time a change takes to come through
// a megabyte of it, are bounded in the other builds.
constexpr bool kBoundsCost = false;
#else
constexpr bool kBoundsCost = true;
#endif

// Writes `text` again and again until `total` bytes went out.
bool Repeat(HostilePrivacysetupPeer::Writer& writer, const std::string& text, std::size_t total = kHostileBytes) {
    for (std::size_t sent = 0; sent < total; sent += text.size()) {
        if (!writer.Send(text)) {
            return false;
        }
    }
    return true;
}

// A header block that never ends.
bool EndlessHeaderBlock(HostilePrivacysetupPeer::Writer& writer) {
    return writer.Send("HTTP/1.1 200 OK\r\n") && Repeat(writer, "X-Filler: " + std::string(100, 'x') + "\r\n");
}

// A chunked answer (with the header `fields` before the framing) whose first
// chunk-size line never ends, made of `byte` again and again.
HostilePrivacysetupPeer::Answer EndlessChunkSizeLine(const std::string& fields, char byte = '0') {
    return [fields, byte](HostilePrivacysetupPeer::Writer& writer) {
        return writer.Send("HTTP/1.1 200 OK\r\n" + fields + "Transfer-Encoding: chunked\r\n\r\n") &&
               Repeat(writer, std::string(64 * 1024, byte));
    };
}

// A head whose `blankLine` the answer takes for the end of its header block,
// followed by header lines without end.
HostilePrivacysetupPeer::Answer EndlessFieldsAfter(const std::string& blankLine) {
    return [blankLine](HostilePrivacysetupPeer::Writer& writer) {
        std::string fields;
        for (int line = 0; line < 4096; ++line) {
            fields += "a:b\r\n";
        }
        return writer.Send("HTTP/1.1 200 OK\r\n" + blankLine) && Repeat(writer, fields);
    };
}

// Interim answers, a hundred a millisecond, until the client goes: a head
// that never comes.
bool EndlessInterimAnswers(HostilePrivacysetupPeer::Writer& writer) {
    std::string interim;
    for (int answer = 0; answer < 100; ++answer) {
        interim += "HTTP/1.1 100 C\r\n\r\n";
    }
    while (writer.Send(interim)) {
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// The group's event stream: its snapshot, then `text` again and again until the
// client goes; `open` is set once the snapshot went out.
HostilePrivacysetupPeer::Answer EndlessGroupStream(const std::string& text, std::atomic<bool>& open) {
    const std::string block = pnc::test::Repeated(text, std::max<std::size_t>(1, 64 * 1024 / text.size()));
    return HostilePrivacysetupPeer::EndlessStream(
        HostilePrivacysetupPeer::Group(), [block](std::size_t) { return block; }, open);
}

// The last `count` lines the client wrote, at every level, for a failure's message.
std::string LastLines(const ara::log::CaptureSink& log, std::size_t count) {
    const auto lines = log.Lines();
    std::string text;
    for (std::size_t line = lines.size() > count ? lines.size() - count : 0; line < lines.size(); ++line) {
        text += lines[line].text + "\n";
    }
    return text;
}

class PrivacysetupHostilePeerTest : public pnc::test::PrivacysetupPeerFixture {
protected:
    void StartClient(std::chrono::milliseconds watchdogPeriod = 100ms) {
        m_deliveries = std::make_shared<pnc::test::Journal>();
        m_client = std::make_shared<CServicePrivacysetupClient>(
            std::make_shared<CServicePrivacysetupProxyWrapper>(watchdogPeriod, 10ms));
        m_client->RegisterUpdatePrModeConnStatus([deliveries = m_deliveries](bool prMode, bool conn) {
            deliveries->Add(std::string("(") + (prMode ? "true" : "false") + ", " + (conn ? "true" : "false") + ")");
            return true;
        });
        m_client->InitComponentsFactory();
        m_client->Run();
    }

    // Serves the client, its answers capped, from `peer` until the peer
    // dropped `drops` answers and stops it; gives how far the heap grew
    // meanwhile.
    std::size_t HeapGrowthUntilDropped(const HostilePrivacysetupPeer& peer, std::size_t drops) {
        WriteClientConfiguration({peer.Endpoint()}, R"(, "maxAnswerBytes": 262144, "answerTimeoutMs": 3000)");
        HeapPeak heap;
        StartClient();
        EXPECT_TRUE(Eventually([&] { return peer.Dropped() >= drops; }, 60s));
        m_client->Stop();
        return heap.Growth();
    }

    void TearDown() override {
        if (m_client) {
            m_client->Stop();
        }
    }

    ara::log::CaptureSink m_log;
    std::shared_ptr<pnc::test::Journal> m_deliveries;
    std::shared_ptr<CServicePrivacysetupClient> m_client;
};

TEST_F(PrivacysetupHostilePeerTest, AGroupListThatNeverEndsIsDroppedAtItsCapAndTheHeapStaysBounded) {
    using Writer = HostilePrivacysetupPeer::Writer;
    struct Case {
        const char* name;
        HostilePrivacysetupPeer::Answer answer;
        const char* failure;
    };
    const std::string spaces(64 * 1024, ' ');
    const std::vector<Case> cases{
        {"a length of 1 TiB, then spaces",
         [&](Writer& writer) {
             return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Content-Length: 1099511627776\r\n\r\n") &&
                    Repeat(writer, spaces);
         },
         "failed: body over 262144 bytes"},
        {"chunks of spaces",
         [&](Writer& writer) {
             return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n") &&
                    Repeat(writer, "10000\r\n" + spaces + "\r\n");
         },
         "failed: body over 262144 bytes"},
        {"a chunk-size line without end", EndlessChunkSizeLine(""), "failed: body over 262144 bytes"},
        {"a header block without end", EndlessHeaderBlock, "failed: header block over 65536 bytes"},
        {"a byte every 100 ms",
         [&](Writer& writer) {
             if (!writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n")) {
                 return false;
             }
             for (int byte = 0; byte < 100; ++byte) {
                 std::this_thread::sleep_for(100ms);
                 if (!writer.Send(" ")) {
                     return false;
                 }
             }
             return true;
         },
         "failed: no whole answer within 3000 ms"},
        {"interim answers without end", EndlessInterimAnswers, "failed: header block over 65536 bytes"},
        {"a blank line of CR CR LF, then header lines without end", EndlessFieldsAfter("\r\r\n"),
         "failed: malformed answer: bad line ending"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_log.Clear();
        HostilePrivacysetupPeer peer(entry.answer);
        // The library reads a chunk-size line a byte at a time: a cap below the
        // default reaches it well before the answer's deadline. Each attempt
        // asks again.
        EXPECT_LT(HeapGrowthUntilDropped(peer, 2), 50 * kMiB);
        EXPECT_EQ(peer.Written(), 0u);
        EXPECT_TRUE(m_log.ContainsFragment("/privacysetup/privacyGroups " + std::string(entry.failure)));
        EXPECT_TRUE(m_deliveries->Entries().empty());
    }
}

TEST_F(PrivacysetupHostilePeerTest, AGroupsEventStreamThatNeverEndsIsDroppedAtItsCapAndTheHeapStaysBounded) {
    using Writer = HostilePrivacysetupPeer::Writer;
    struct Case {
        const char* name;
        HostilePrivacysetupPeer::Answer stream;
        const char* failure;
    };
    const std::vector<Case> cases{
        {"a header block without end", EndlessHeaderBlock, "header block over 65536 bytes"},
        {"a chunk-size line without end", EndlessChunkSizeLine("Content-Type: text/event-stream\r\n"),
         "line over 262144 bytes"},
        {"a byte every 100 ms",
         [&](Writer& writer) {
             for (const char byte : std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n")) {
                 std::this_thread::sleep_for(100ms);
                 if (!writer.Send(std::string(1, byte))) {
                     return false;
                 }
             }
             return true;
         },
         "no whole header block within 3000 ms"},
        {"a blank line of CR CR LF, then header lines without end", EndlessFieldsAfter("\r\r\n"),
         "malformed answer: bad line ending"},
        {"a blank line of a bare LF, then header lines without end", EndlessFieldsAfter("\n"),
         "malformed answer: bad field"},
        {"CR bytes without end in a chunk-size line", EndlessChunkSizeLine("Content-Type: text/event-stream\r\n", '\r'),
         "malformed answer: bad line ending"},
        {"interim answers without end", EndlessInterimAnswers, "header block over 65536 bytes"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_log.Clear();
        HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, entry.stream);
        // The stream is opened again once what it read was paid for.
        EXPECT_LT(HeapGrowthUntilDropped(peer, 1), 50 * kMiB);
        EXPECT_TRUE(m_log.ContainsFragment("Event stream /privacysetup/privacyGroups/" +
                                           HostilePrivacysetupPeer::GroupId() + ": " + entry.failure));
    }
}

// The first answer the client reads, the registry's service list, with a
// status line of a length no real server sends: read while its head is
// within the header cap, dropped at the cap beyond it.
TEST_F(PrivacysetupHostilePeerTest, AServiceListWithALongStatusLineIsReadWithinTheHeaderCapAndDroppedBeyondIt) {
    using Writer = HostilePrivacysetupPeer::Writer;
    struct Case {
        std::size_t statusLineBytes;
        // Null when the list is read.
        const char* failure;
    };
    const std::vector<Case> cases{
        {30000, nullptr},
        {1000000, "/ failed: header block over 65536 bytes"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.statusLineBytes);
        m_log.Clear();
        std::atomic<bool> groupsAsked{false};
        const auto groupList = [&](Writer& writer) {
            groupsAsked = true;
            return writer.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        };
        const auto serviceList = [&](Writer& writer) {
            const std::string list = HostilePrivacysetupPeer::ServiceList();
            const std::string statusLine = "HTTP/1.1 200 ";
            return writer.Send(statusLine + std::string(entry.statusLineBytes - statusLine.size(), 'O') +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(list.size()) +
                               "\r\n\r\n" + list);
        };
        HostilePrivacysetupPeer peer(groupList, nullptr, serviceList);
        WriteClientConfiguration({peer.Endpoint()});
        StartClient();
        if (entry.failure == nullptr) {
            EXPECT_TRUE(Eventually([&] { return groupsAsked.load(); }));
        } else {
            EXPECT_TRUE(Eventually([&] { return m_log.ContainsFragment(peer.Endpoint() + entry.failure); }));
            EXPECT_FALSE(groupsAsked);
        }
        m_client->Stop();
        m_client.reset();
    }
}

// Each followed group holds a thread and a socket: a peer lists far more
// than are followed, and when it goes nothing is left waiting for it.
TEST_F(PrivacysetupHostilePeerTest, AtMostTheFirstGroupsAreFollowedAndNothingOfThePeerStaysOnceItWent) {
    const std::size_t before = pnc::test::ThreadsOfThisProcess();
    m_port = std::make_unique<pnc::test::ReservedPort>();
    WriteClientConfiguration({PeerEndpoint()});
    StartClient();
    // The watchdog of the client is its one thread while there is no peer.
    const std::size_t withoutPeer = before + 1;
    const std::string roomy = R"(, "threads": 80, "maxConnections": 200, "maxSubscriptions": 79)";
    std::vector<std::string> expected;
    // Listing 2,000 groups and opening 64 streams takes a sanitized client
    // seconds of CPU: it is awaited while the client's lines tell of its work.
    const auto delivered = [&] { return m_deliveries->Entries() == expected; };
    const auto lines = [&] { return m_log.Lines().size(); };
    for (const std::size_t groups : {2000u, 500u}) {
        SCOPED_TRACE(groups);
        StartPeerOn(true, groups - 1, roomy);
        if (expected.empty()) {
            expected.push_back("(true, true)");
        }
        expected.push_back("(false, true)");
        ASSERT_TRUE(pnc::test::EventuallyWhileProgressing(delivered, lines));
        EXPECT_TRUE(m_log.ContainsFragment("SubscribePrivacysetupPrivacyGroups " + std::to_string(groups - 64) +
                                           " privacy groups beyond the first 64 are not followed"));
        // The followed groups and the service list.
        EXPECT_LE(pnc::test::ThreadsNamed(kStreamThread), 65u);

        m_peer.reset();
        expected.push_back("(false, false)");
        ASSERT_TRUE(pnc::test::EventuallyWhileProgressing(delivered, lines));
        EXPECT_TRUE(pnc::test::ThreadsSettleAtMost(withoutPeer));
        EXPECT_EQ(pnc::test::ThreadsNamed(kStreamThread), 0u);
    }
}

// A group stream of events that change nothing, or of comments, without end:
// each costs its parse alone, no callback of the client's and no line, and
// the stream is read at a pace that keeps the client's CPU nearly idle.
TEST_F(PrivacysetupHostilePeerTest, AGroupStreamThatChangesNothingCostsNoCallbackNoLineAndLittleCpu) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases{
        {"the group as it is", "event: update\ndata: " + HostilePrivacysetupPeer::Group() + "\n\n"},
        {"comment lines", ":\n"},
        {"blank lines", "\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::atomic<bool> open{false};
        HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, EndlessGroupStream(entry.text, open));
        // The process's reconnect interval: a lone stream may read the whole
        // budget, and each time it opens again the peer fills the socket's
        // buffers anew, which this process pays as the peer.
        WriteClientConfiguration({peer.Endpoint()}, R"(, "reconnectIntervalMs": 1000)");
        StartClient();
        const std::vector<std::string> connected{"(true, true)", "(false, true)"};
        ASSERT_TRUE(Eventually([&] { return open && m_deliveries->Entries() == connected; }))
            << "peer's stream open: " << open << "\ndelivered: " << ::testing::PrintToString(m_deliveries->Entries())
            << "\nthe client's last lines:\n"
            << LastLines(m_log, 60);
        // The first budget of the stream is read at once.
        std::this_thread::sleep_for(500ms);

        m_log.Clear();
        std::this_thread::sleep_for(2s);
        // Before, the client and the peer kept two cores busy, and the first
        // case wrote 60,000 lines a second. What the stream costs in CPU time
        // is measured by AStreamThatChangesNothingFollowed of the clients'
        // benchmarks, beside a quiet stream's: on a machine whose other cores
        // are busy, the CPU time of the same work grows threefold.
        EXPECT_LE(m_log.Lines().size(), 1u);
        EXPECT_FALSE(m_log.ContainsFragment("retrieved and forward successfully"));
        EXPECT_EQ(m_deliveries->Entries(), connected);
        m_client->Stop();
        m_client.reset();
    }
}

// A group stream that floods: the client drops it and reads the group
// afresh, so that the value the group was left with is handed on within the
// bound however long the flood goes on; the connection is never reported
// lost meanwhile, and one line tells of the peer.
TEST_F(PrivacysetupHostilePeerTest, AGroupStreamThatFloodsIsReadAfreshAndItsLastValueHandedOnWithinTheBound) {
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "left with locationData true" : "left with locationData false");
        m_log.Clear();
        std::atomic<bool> finished{false};
        std::atomic<bool> value{!last};
        const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
            const std::string group = R"({"name": "privacyGroup1", "locationData": )" +
                                      std::string(value ? "true" : "false") + "}";
            if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(group))) {
                return false;
            }
            // Updates to the opposite of the last value, but for a flip now
            // and then, until the group is left at it; then more of it.
            const std::string flood = pnc::test::Repeated(ChangingGroup::Update(!last), 1400) +
                                      ChangingGroup::Update(last) + ChangingGroup::Update(!last);
            const std::string after = pnc::test::Repeated(ChangingGroup::Update(last), 1400);
            while (writer.Send(finished ? after : flood)) {
            }
            return false;
        };
        const auto groupList = [&](HostilePrivacysetupPeer::Writer& writer) {
            const std::string list = R"({"elements": [{"id": ")" + HostilePrivacysetupPeer::GroupId() +
                                     R"(", "uri": "/privacysetup/privacyGroups/)" + HostilePrivacysetupPeer::GroupId() +
                                     R"(", "name": "privacyGroup1", "locationData": )" + (value ? "true" : "false") +
                                     "}]}";
            return writer.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(list.size()) + "\r\n\r\n" + list);
        };
        HostilePrivacysetupPeer peer(groupList, stream);
        WriteClientConfiguration({peer.Endpoint()});
        StartClient();
        const std::string connected = std::string("(") + (last ? "true" : "false") + ", true)";
        ASSERT_TRUE(Eventually([&] { return m_deliveries->Count(connected) == 1; }));
        std::this_thread::sleep_for(1s);
        value = last;
        finished = true;
        // The mode of the value the group was left with: locationData true is privacy off.
        const std::string left = std::string("(") + (last ? "false" : "true") + ", true)";
        EXPECT_TRUE(Eventually([&] { return m_deliveries->Entries().back() == left; }, 3s));
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(m_deliveries->Entries().back(), left);
        for (const auto& delivery : m_deliveries->Entries()) {
            EXPECT_EQ(delivery.find(", false)"), std::string::npos) << delivery;
        }
        std::size_t overLines = 0;
        for (const auto& line : m_log.Lines()) {
            overLines += line.text.find(": sent more than its share of ") != std::string::npos &&
                         line.text.find(" bytes a second; dropped, its state read afresh in ") != std::string::npos;
        }
        EXPECT_EQ(overLines, 1u);
        m_client->Stop();
        m_client.reset();
    }
}

// A change that comes right after the subscription, from a peer that sends
// nothing else, is handed on as soon as it is read, with the watchdog's
// period as the process has it.
TEST_F(PrivacysetupHostilePeerTest, AChangeRightAfterTheSubscriptionIsHandedOnAtOnce) {
    std::atomic<bool> changed{false};
    std::atomic<bool> change{false};
    const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
        if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(HostilePrivacysetupPeer::Group()))) {
            return false;
        }
        while (!change) {
            std::this_thread::sleep_for(1ms);
        }
        changed = writer.Send(ChangingGroup::Update(false));
        while (writer.Send("")) {
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, stream);
    WriteClientConfiguration({peer.Endpoint()});
    StartClient(CServicePrivacysetupProxyWrapper::kWatchdogPeriod);
    const std::vector<std::string> connected{"(true, true)", "(false, true)"};
    ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries() == connected; }));
    change = true;
    ASSERT_TRUE(Eventually([&] { return changed.load(); }));
    // Before, it waited for the watchdog's next round, up to 5 s.
    EXPECT_TRUE(Eventually([&] { return m_deliveries->Entries().size() == 3; }, 1s));
    EXPECT_EQ(m_deliveries->Entries().back(), "(true, true)");
}

// A group stream that fails each time it opens, before the group's state
// came, hands no mode on and never counts as connected; it is opened again
// less and less often, whatever it read, and its failure is logged once.
TEST_F(PrivacysetupHostilePeerTest, AStreamThatFailsAsItOpensHandsNothingOnAndBacksOff) {
    struct Case {
        const char* name;
        std::string answer;
        const char* failure;
        // Attempts in 4 s at most; every 50 ms before.
        std::size_t attempts;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    const std::vector<Case> cases{
        {"a bad chunk", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", "malformed answer: bad chunk", 12},
        {"a chunk-size line over the cap", head + "Transfer-Encoding: chunked\r\n\r\n" + std::string(300000, '0'),
         "line over 262144 bytes", 12},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_log.Clear();
        std::atomic<std::size_t> attempts{0};
        const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
            ++attempts;
            return writer.Send(entry.answer);
        };
        HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, stream);
        WriteClientConfiguration({peer.Endpoint()}, R"(, "maxAnswerBytes": 262144)");
        StartClient();
        ASSERT_TRUE(Eventually([&] { return attempts > 0; }));
        std::this_thread::sleep_for(4s);
        EXPECT_LE(attempts.load(), entry.attempts);
        EXPECT_TRUE(m_deliveries->Entries().empty());
        const std::string line = "Event stream /privacysetup/privacyGroups/" + HostilePrivacysetupPeer::GroupId() +
                                 ": " + entry.failure;
        std::size_t lines = 0;
        for (const auto& logged : m_log.Lines()) {
            lines += logged.text.rfind(line, 0) == 0;
        }
        EXPECT_EQ(lines, 1u);
        m_client->Stop();
        m_client.reset();
    }
}

// A group stream whose every opening costs a megabyte, before the group's
// state or around it, and leaves its share owing for seconds: the stream
// follows the peer with what its share grows back, or is opened again and
// its group read afresh by plain requests meanwhile, so that each change is
// handed on within a few reconnect intervals however long that lasts.
TEST_F(PrivacysetupHostilePeerTest, AStreamWhoseEveryOpeningCostsAMegabyteHandsEachChangeOnWithinTheBound) {
    struct Case {
        const char* name;
        std::string opening;
        ChangingGroup::Frame frame;
        std::string heartbeat;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    const std::string& extension = MegabyteExtension();
    const auto plain = [](const std::string& event) { return event; };
    const std::vector<Case> cases{
        {"the state and each update in a chunk with a megabyte extension", head + "Transfer-Encoding: chunked\r\n\r\n",
         [&](const std::string& event) { return pnc::test::HttpChunk(event, extension); },
         pnc::test::HttpChunk(":\n\n")},
        {"a mebibyte of comments before the state", head + "\r\n" + pnc::test::Repeated(":\n", kMiB / 2), plain,
         ":\n\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ChangingGroup group(true);
        const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
            return group.Stream(writer, entry.opening, HostilePrivacysetupPeer::Group, entry.frame, entry.heartbeat);
        };
        const auto state = [&](HostilePrivacysetupPeer::Writer& writer) {
            return HostilePrivacysetupPeer::Json(writer, HostilePrivacysetupPeer::Group(group.LocationData()));
        };
        HostilePrivacysetupPeer peer([&](auto& writer) { return group.List(writer); }, stream, nullptr, nullptr, state);
        WriteClientConfiguration({peer.Endpoint()}, R"(, "reconnectIntervalMs": 250)");
        StartClient();
        ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries().size() == 2; }));
        for (const bool locationData : {false, true, false}) {
            std::this_thread::sleep_for(2s);
            group.Change(locationData);
            // Before, the stream waited about four minutes for its share.
            const std::string mode = std::string("(") + (locationData ? "false" : "true") + ", true)";
            EXPECT_TRUE(Eventually([&] { return m_deliveries->Entries().back() == mode; },
                                   kBoundsCost ? 1500ms : 30s))
                << mode;
        }
        // A stream that opened owing follows the peer with what its share
        // grows back: it is never taken for lost.
        for (const auto& delivery : m_deliveries->Entries()) {
            EXPECT_EQ(delivery.find(", false)"), std::string::npos) << delivery;
        }
        m_client->Stop();
        m_client.reset();
    }
}

// A group stream that failed as it opened, reading what its share allowed
// each time, is opened again after 1, 2, 4 ... reconnect intervals, up to
// the longest pause (2 s), whatever its share owes: once the peer behaves,
// the stream is back within the longest pause with the group's mode, and the
// peer's changes are handed on.
TEST_F(PrivacysetupHostilePeerTest, AStreamThatFailedAsItOpenedIsBackWithinTheLongestPause) {
    std::atomic<bool> behaves{false};
    std::atomic<int> streamsOpened{0};
    ChangingGroup group(true);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
        if (!behaves) {
            return writer.Send(head + "Transfer-Encoding: chunked\r\n\r\n") &&
                   Repeat(writer, std::string(64 * 1024, '0'));
        }
        ++streamsOpened;
        return group.Stream(
            writer, head + "\r\n", HostilePrivacysetupPeer::Group, [](const std::string& event) { return event; },
            ":\n\n");
    };
    HostilePrivacysetupPeer peer([&](auto& writer) { return group.List(writer); }, stream);
    WriteClientConfiguration({peer.Endpoint()}, R"(, "reconnectIntervalMs": 250, "maxAnswerBytes": 262144)");
    StartClient();
    ASSERT_TRUE(Eventually([&] { return m_log.ContainsFragment("line over 262144 bytes"); }));
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(m_deliveries->Entries().empty());
    behaves = true;
    // Before, it waited for its share to repay what it had read, at a 64th
    // of the budget: over a minute. The group's locationData true is privacy
    // off.
    const std::vector<std::string> back{"(true, true)", "(false, true)"};
    EXPECT_TRUE(Eventually([&] { return m_deliveries->Entries() == back; },
                           zorn::detail::EventStream::kLongestPause + 1s));
    // The stream that is back carries the change: no stream opened anew
    // after its pause brings it.
    const int opened = streamsOpened;
    group.Change(false);
    EXPECT_TRUE(Eventually([&] { return m_deliveries->Entries().back() == "(true, true)"; }))
        << "delivered: " << ::testing::PrintToString(m_deliveries->Entries());
    EXPECT_EQ(streamsOpened, opened);
}

// A subscribing attempt reads the group list while the stream fails as it
// opens. The stream comes back and tells a change before that read's answer,
// made before the change, arrives: the older answer undoes nothing the stream
// told, neither in the group's copy nor in the mode handed on.
TEST_F(PrivacysetupHostilePeerTest, AListAnswerOlderThanAChangeTheStreamToldLeavesTheChangeHandedOn) {
    std::atomic<bool> behaves{false};
    std::atomic<int> failedOpenings{0};
    ChangingGroup group(true);
    std::mutex listMutex;
    std::condition_variable listChanged;
    bool holdList = false;
    bool listHeld = false;
    const auto list = [&](HostilePrivacysetupPeer::Writer& writer) {
        const bool locationData = group.LocationData();
        {
            std::unique_lock<std::mutex> lock(listMutex);
            if (holdList) {
                listHeld = true;
                listChanged.notify_all();
                listChanged.wait(lock, [&] { return !holdList; });
            }
        }
        return HostilePrivacysetupPeer::Json(writer, HostilePrivacysetupPeer::GroupList(locationData));
    };
    const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
        if (!behaves) {
            ++failedOpenings;
            return false;
        }
        return group.Stream(
            writer, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n", HostilePrivacysetupPeer::Group,
            [](const std::string& event) { return event; }, ":\n\n");
    };
    HostilePrivacysetupPeer peer(list, stream);
    const auto releaseList = [&] {
        {
            std::lock_guard<std::mutex> lock(listMutex);
            holdList = false;
        }
        listChanged.notify_all();
    };
    // Whatever fails below, the peer's threads end.
    const std::shared_ptr<void> released(nullptr, [&](void*) { releaseList(); });
    WriteClientConfiguration({peer.Endpoint()});
    StartClient();
    // The subscription is made and its stream keeps failing: the attempts
    // that follow read the list first.
    ASSERT_TRUE(Eventually([&] { return failedOpenings > 0; }));
    {
        std::unique_lock<std::mutex> lock(listMutex);
        holdList = true;
        ASSERT_TRUE(listChanged.wait_for(lock, 30s, [&] { return listHeld; }));
    }
    behaves = true;
    const std::vector<std::string> back{"(true, true)", "(false, true)"};
    ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries() == back; }))
        << "delivered: " << ::testing::PrintToString(m_deliveries->Entries());
    group.Change(false);
    ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries().size() == 3; }));
    releaseList();
    // The attempt that read the list ends subscribed.
    ASSERT_TRUE(Eventually([&] { return m_log.ContainsFragment("retrieved and forwarded the initial pr_mode"); }));
    const auto delivered = m_deliveries->Entries();
    EXPECT_EQ(std::count(delivered.begin() + 2, delivered.end(), "(false, true)"), 0)
        << "delivered: " << ::testing::PrintToString(delivered);
    EXPECT_EQ(delivered.back(), "(true, true)");
}

// An error that takes its time to say what it is, as a log line asks it to.
class SlowToNameError : public std::runtime_error {
public:
    SlowToNameError() : std::runtime_error("the listener gave up") {}
    const char* what() const noexcept override {
        std::this_thread::sleep_for(200ms);
        return std::runtime_error::what();
    }
};

// A listener that, at the stream's first event, waits until the test asks
// it to give up and then throws.
class GivingUpListener : public zorn::detail::EventStreamListener {
public:
    void OnStreamEvent(const std::string&, const ara::rest::ogm::Object&) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_giveUp; });
        throw SlowToNameError();
    }
    void OnStreamState(ara::rest::SubscriptionState) override {}

    bool WaitUntilReached() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [this] { return m_reached; });
    }
    void GiveUp() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_giveUp = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_giveUp = false;
};

// A stop that waits for a stream while its listener throws: the stream's
// request is unwound while the stop goes on trying to end it, and the stop
// never reaches a request that is gone.
TEST(EventStreamStop, AStopThatWaitsWhileTheListenerThrowsNeverReachesARequestThatIsGone) {
    ara::log::CaptureSink log;
    std::atomic<bool> open{false};
    HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup,
                                 HostilePrivacysetupPeer::EndlessStream(HostilePrivacysetupPeer::Group(),
                                                                        HostilePrivacysetupPeer::Heartbeat, open));
    const auto client = std::make_shared<ara::rest::Client>(ara::rest::Uri::Builder(peer.Endpoint()).ToUri(),
                                                            ara::rest::ClientConfiguration());
    const auto listener = std::make_shared<GivingUpListener>();
    const std::string path = "/privacysetup/privacyGroups/" + HostilePrivacysetupPeer::GroupId();
    const auto stream = std::make_shared<zorn::detail::EventStream>(client, path, listener);
    pnc::test::BoundedThread start([&] { stream->Start(); });
    ASSERT_TRUE(listener->WaitUntilReached());
    pnc::test::BoundedThread stop([&] { stream->Stop(); });
    // The stop tries to end the request every 20 ms, from now until the
    // stream's thread ended, and the error's name keeps the stream in its
    // unwinding for 200 ms of them.
    std::this_thread::sleep_for(100ms);
    listener->GiveUp();
    stop.Join();
    start.Join();
    EXPECT_EQ(stream->GetState(), ara::rest::SubscriptionState::kCanceled);
    EXPECT_TRUE(log.Contains("Event stream " + path + ": the listener gave up"));
}

// A listener that notes each event's type, and "read" when it is told that
// the events read together have all come.
class NotingListener : public zorn::detail::EventStreamListener {
public:
    void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object&) override { m_notes.Add(type); }
    void OnStreamEventsRead() override { m_notes.Add("read"); }
    void OnStreamState(ara::rest::SubscriptionState) override {}
    std::vector<std::string> Notes() const { return m_notes.Entries(); }

private:
    pnc::test::Journal m_notes;
};

// Updates that a peer sent at once, and that the stream read together, are
// handed on one after another and then told of once, so that a subscriber
// whose object each update shows whole hears only of the newest; the first
// event of a connection is told of alone, and so is an update read alone.
TEST(EventStreamEventsReadTogether, AreToldOfOnceAfterAll) {
    std::atomic<int> step{0};
    const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
        if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(HostilePrivacysetupPeer::Group()))) {
            return false;
        }
        for (int sent = 0;; std::this_thread::sleep_for(1ms)) {
            std::string text;
            if (sent < step) {
                text = ++sent == 1 ? pnc::test::Repeated(ChangingGroup::Update(false) + ChangingGroup::Update(true), 3)
                                   : ChangingGroup::Update(false);
            }
            if (!writer.Send(text)) {
                return false;
            }
        }
    };
    HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, stream);
    // A budget that reads whatever the peer sent at once in one piece.
    const auto client = std::make_shared<ara::rest::Client>(
        ara::rest::Uri::Builder(peer.Endpoint()).ToUri(), ara::rest::ClientConfiguration(),
        std::make_shared<zorn::ReadBudget>(64 * kMiB, 64 * kMiB));
    const auto listener = std::make_shared<NotingListener>();
    const auto events = std::make_shared<zorn::detail::EventStream>(
        client, "/privacysetup/privacyGroups/" + HostilePrivacysetupPeer::GroupId(), listener);
    ASSERT_EQ(events->Start(), ara::rest::SubscriptionState::kSubscribed);
    std::vector<std::string> expected{"snapshot", "read"};
    ASSERT_TRUE(Eventually([&] { return listener->Notes() == expected; }));
    step = 1;
    expected.insert(expected.end(), 6, "update");
    expected.push_back("read");
    ASSERT_TRUE(Eventually([&] { return listener->Notes().size() >= expected.size(); }));
    EXPECT_EQ(listener->Notes(), expected);
    step = 2;
    expected.insert(expected.end(), {"update", "read"});
    ASSERT_TRUE(Eventually([&] { return listener->Notes().size() >= expected.size(); }));
    EXPECT_EQ(listener->Notes(), expected);
    events->Stop();
}

// A registry that lists services of the client's name beyond the cap: the
// client follows the first of them up to the cap and says how many it left
// out, at each value the cap accepts, and keeps the service it adopted.
TEST_F(PrivacysetupHostilePeerTest, ServicesBeyondTheCapAreNotFollowedAtEveryValueOfTheCap) {
    struct Case {
        const char* setting;
        std::size_t cap;
    };
    const std::vector<Case> cases{
        {R"(, "maxFollowedServices": 1)", 1}, {"", 64}, {R"(, "maxFollowedServices": 4096)", 4096}};
    constexpr std::size_t kBeyond = 10;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.cap);
        m_log.Clear();
        // The peer's service first, as the service list gives it, then the
        // others.
        std::string services = HostilePrivacysetupPeer::ServiceList();
        services.erase(services.rfind("]}"));
        for (std::size_t other = 0; other < entry.cap - 1 + kBeyond; ++other) {
            services += R"(, {"uri": "/privacysetup)" + std::to_string(other) + R"(", "name": "privacysetup"})";
        }
        services += "]}";
        const auto serviceStream = [&](HostilePrivacysetupPeer::Writer& writer) {
            if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(services))) {
                return false;
            }
            while (writer.Send(":\n\n")) {
                std::this_thread::sleep_for(100ms);
            }
            return false;
        };
        HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, nullptr, nullptr, serviceStream);
        WriteClientConfiguration({peer.Endpoint()}, entry.setting);
        const auto client = ara::rest::MakeSharedPointer<PrivacysetupClient>(ara::rest::GetDefaultAllocator(),
                                                                             "privacysetup", kConfigurationPath);
        client->Initialize();
        client->InitServices("privacysetup", kConfigurationPath, true);
        const auto registry = client->GetServiceRegistries().front();
        const std::string line = std::to_string(kBeyond) + " services of " + peer.Endpoint() + " beyond the first " +
                                 std::to_string(entry.cap) + " are not followed";
        ASSERT_TRUE(Eventually([&] { return m_log.Contains(line); }));
        EXPECT_EQ(registry->GetServices(zorn::Query(), true).size(), entry.cap);
        EXPECT_EQ(client->GetPrivacysetup()->GetUri().ToString(), "/privacysetup");
        EXPECT_FALSE(client->GetPrivacysetup()->IsDeleted());
    }
}

}  // namespace
