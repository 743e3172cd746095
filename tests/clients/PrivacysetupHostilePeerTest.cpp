// A privacy-setup peer that never stops talking, or lists more groups than
// are followed, holds neither the client's memory nor its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "clients/CServicePrivacysetupClient.h"
#include "clients/CServicePrivacysetupProxyWrapper.h"
#include "clients/PrivacysetupClient.h"
#include "platform/log/CaptureSink.h"
#include "platform/zorn/rest/Allocator.h"
#include "tests/clients/HostilePrivacysetupPeer.h"
#include "tests/clients/PrivacysetupPeerFixture.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/HeapPeak.h"
#include "tests/common/Journal.h"
#include "tests/common/ProcessUsage.h"
#include "tests/common/ThreadCount.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupClient;
using pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupProxyWrapper;
using pnc::test::Eventually;
using pnc::test::HeapPeak;
using pnc::test::HostilePrivacysetupPeer;

constexpr std::size_t kMiB = 1024 * 1024;
// What a hostile answer writes at most: far more than any cap lets in, and
// enough to show on the heap of a client that keeps it.
constexpr std::size_t kHostileBytes = 64 * kMiB;
constexpr const char* kStreamThread = "pnc-zorn-events";
constexpr const char* kConfigurationPath = "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/privacysetup_conf.json";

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

class PrivacysetupHostilePeerTest : public pnc::test::PrivacysetupPeerFixture {
protected:
    void StartClient() {
        m_deliveries = std::make_shared<pnc::test::Journal>();
        m_client = std::make_shared<CServicePrivacysetupClient>(
            std::make_shared<CServicePrivacysetupProxyWrapper>(100ms, 10ms));
        m_client->RegisterUpdatePrModeConnStatus([deliveries = m_deliveries](bool prMode, bool conn) {
            deliveries->Add(std::string("(") + (prMode ? "true" : "false") + ", " + (conn ? "true" : "false") + ")");
            return true;
        });
        m_client->InitComponentsFactory();
        m_client->Run();
    }

    // Serves the client, its answers capped, from `peer` until the peer
    // dropped two answers (each attempt asks again) and stops it; gives how
    // far the heap grew meanwhile.
    std::size_t HeapGrowthUntilTwoDrops(const HostilePrivacysetupPeer& peer) {
        WriteClientConfiguration({peer.Endpoint()}, R"(, "maxAnswerBytes": 262144, "answerTimeoutMs": 3000)");
        HeapPeak heap;
        StartClient();
        EXPECT_TRUE(Eventually([&] { return peer.Dropped() >= 2; }, 60s));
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
        // default reaches it well before the answer's deadline.
        EXPECT_LT(HeapGrowthUntilTwoDrops(peer), 50 * kMiB);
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
        // The stream is opened again after each loss.
        EXPECT_LT(HeapGrowthUntilTwoDrops(peer), 50 * kMiB);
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
    for (const std::size_t groups : {2000u, 500u}) {
        SCOPED_TRACE(groups);
        StartPeerOn(true, groups - 1, roomy);
        if (expected.empty()) {
            expected.push_back("(true, true)");
        }
        expected.push_back("(false, true)");
        ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries() == expected; }));
        EXPECT_TRUE(m_log.ContainsFragment("SubscribePrivacysetupPrivacyGroups " + std::to_string(groups - 64) +
                                           " privacy groups beyond the first 64 are not followed"));
        // The followed groups and the service list.
        EXPECT_LE(pnc::test::ThreadsNamed(kStreamThread), 65u);

        m_peer.reset();
        expected.push_back("(false, false)");
        ASSERT_TRUE(Eventually([&] { return m_deliveries->Entries() == expected; }));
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
        WriteClientConfiguration({peer.Endpoint()});
        StartClient();
        const std::vector<std::string> connected{"(true, true)", "(false, true)"};
        ASSERT_TRUE(Eventually([&] { return open && m_deliveries->Entries() == connected; }));
        // The first budget of the stream is read at once.
        std::this_thread::sleep_for(500ms);

        m_log.Clear();
        const auto cpu = pnc::test::CpuTimeOf(::getpid());
        std::this_thread::sleep_for(2s);
        // Before, the client and the peer kept two cores busy, and the first
        // case wrote 60,000 lines a second.
        EXPECT_LT((pnc::test::CpuTimeOf(::getpid()) - cpu).count(), 400) << "ms of CPU time in 2 s";
        EXPECT_LE(m_log.Lines().size(), 1u);
        EXPECT_FALSE(m_log.ContainsFragment("retrieved and forward successfully"));
        EXPECT_EQ(m_deliveries->Entries(), connected);
        m_client->Stop();
        m_client.reset();
    }
}

// A group stream that flips the privacy mode 400 times in a second, then
// leaves it on: the mediator hears of it at most twice a watchdog period
// (100 ms here), and last of the mode the group was left with.
TEST_F(PrivacysetupHostilePeerTest, AGroupStreamThatFlipsThePrivacyModeHasItHandedOnAtMostTwiceAPeriod) {
    const auto update = [](bool locationData) {
        return std::string("event: update\ndata: {\"locationData\": ") + (locationData ? "true" : "false") + "}\n\n";
    };
    std::atomic<bool> flipped{false};
    const auto stream = [&](HostilePrivacysetupPeer::Writer& writer) {
        if (!writer.Send(HostilePrivacysetupPeer::StreamOpening(HostilePrivacysetupPeer::Group()))) {
            return false;
        }
        for (int flip = 0; flip < 200; ++flip) {
            std::this_thread::sleep_for(5ms);
            if (!writer.Send(update(false) + update(true))) {
                return false;
            }
        }
        flipped = writer.Send(update(false));
        while (writer.Send(":\n\n")) {
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    HostilePrivacysetupPeer peer(HostilePrivacysetupPeer::ListTheGroup, stream);
    WriteClientConfiguration({peer.Endpoint()});
    StartClient();
    ASSERT_TRUE(Eventually([&] { return flipped && m_deliveries->Entries().back() == "(true, true)"; }));
    // The watchdog's rounds hand on nothing more.
    std::this_thread::sleep_for(500ms);
    const auto deliveries = m_deliveries->Entries();
    EXPECT_EQ(deliveries.back(), "(true, true)");
    // The connection, the first mode, then two a period for about a second;
    // before, each of the 400 flips was handed on.
    EXPECT_LE(deliveries.size(), 40u);
    EXPECT_GE(deliveries.size(), 3u);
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
