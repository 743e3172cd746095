#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/ThreadCount.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/Raw_call.h"
#include "tests/platform/com/Raw_peer.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"

namespace {

using namespace pnc::test_service;
using namespace std::chrono_literals;
using rin::com::someip::Call_result;
using rin::com::someip::Message;
using rin::com::someip::Return_code;
using rin::com::someip::Service_consumer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kHostileServiceId = 0x4005;
constexpr int kMaxConnections = 16;
constexpr auto kReadTimeout = 500ms;
constexpr auto kFirstMessageTimeout = 1000ms;
constexpr int kMaxQueuedCalls = 8;
constexpr std::size_t kMaxQueuedBytes = 256 * 1024;

// A Compute call whose options carry `bytes` bytes of text.
Bytes ComputePayload(std::size_t bytes) {
    rin::com::someip::serialization::Serializer writer;
    writer.Write(std::uint32_t{1});
    writer.Write(std::map<std::string, std::string>{{"fill", std::string(bytes, 'f')}});
    return writer.TakeBytes();
}

// A status get as a raw peer sends it.
Bytes StatusRequest() {
    Message request;
    request.serviceId = kHostileServiceId;
    request.methodId = TestService::status::Get::method_id;
    return request.Encode();
}

class HostilePeers : public testing::Test {
protected:
    explicit HostilePeers(std::chrono::milliseconds firstMessageTimeout = kFirstMessageTimeout)
        : m_firstMessageTimeout(firstMessageTimeout) {}

    void SetUp() override {
        Test_deployment::Write(
            {Test_deployment::Service(TestService::service_name, "1", kHostileServiceId, "unix:hostile.sock", 20000)},
            "\"read_timeout_ms\": " + std::to_string(kReadTimeout.count()) +
                ", \"first_message_timeout_ms\": " + std::to_string(m_firstMessageTimeout.count()) +
                ", \"max_connections\": " + std::to_string(kMaxConnections) +
                ", \"max_queued_calls\": " + std::to_string(kMaxQueuedCalls) +
                ", \"max_queued_call_bytes\": " + std::to_string(kMaxQueuedBytes));
        m_skeleton = std::make_unique<Test_skeleton>("1", rin::com::cpp_binding::Method_call_processing_mode::sequential);
        m_skeleton->Prepare();
        m_skeleton->OfferService();
        m_consumer = Service_consumer::Create(HandleOf("1"));
    }

    void TearDown() override {
        for (auto& release : m_release) {
            release.Raise();
        }
    }

    Return_code Call(std::uint16_t methodId, Bytes payload) {
        return CallRaw(*m_consumer, methodId, std::move(payload)).code;
    }

    std::unique_ptr<Raw_peer> Connect() {
        return std::make_unique<Raw_peer>(HandleOf("1").Deployment().endpoint);
    }

    // A peer that has had an answer to a status get.
    std::unique_ptr<Raw_peer> Talker() {
        auto peer = Connect();
        EXPECT_TRUE(peer->Write(StatusRequest()));
        const auto answer = peer->Read();
        EXPECT_TRUE(answer && answer->returnCode == Return_code::E_OK);
        return peer;
    }

    std::chrono::milliseconds m_firstMessageTimeout;

    // One latch per case of a test, so that a handler of a later case never sees an earlier one raised.
    Latch m_release[2];
    std::atomic<int> m_case{0};
    std::unique_ptr<Test_skeleton> m_skeleton;
    std::shared_ptr<Service_consumer> m_consumer;
};

// Peers that send a header and then nothing hold neither a thread each nor
// their connection for longer than the read timeout.
TEST_F(HostilePeers, SilentHalfMessagesAreClosedAfterTheReadTimeout) {
    ASSERT_EQ(Call(TestService::status::Get::method_id, {}), Return_code::E_OK);
    const std::size_t threadsBefore = pnc::test::ThreadsOfThisProcess();
    Message half;
    half.serviceId = kHostileServiceId;
    half.methodId = TestService::Compute::method_id;
    half.payload = Bytes(100, 0);
    const Bytes encoded = half.Encode();
    const Bytes header(encoded.begin(), encoded.begin() + Message::kHeaderSize);

    std::vector<std::unique_ptr<Raw_peer>> peers;
    for (int index = 0; index < 200; ++index) {
        peers.push_back(std::make_unique<Raw_peer>(HandleOf("1").Deployment().endpoint));
        ASSERT_TRUE(peers.back()->Connected()) << index;
        peers.back()->Write(header);
    }
    EXPECT_LE(pnc::test::ThreadsOfThisProcess(), threadsBefore + kMaxConnections + 4);
    const auto start = std::chrono::steady_clock::now();
    for (auto& peer : peers) {
        EXPECT_FALSE(peer->Read().has_value());
    }
    // Beyond the cap each newcomer takes the place of the oldest of them, one connection's end at a time
    // (slow under ThreadSanitizer); the rest go with the read timeout.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              (kReadTimeout + 8s).count())
        << "ms until every silent peer was closed";
    EXPECT_EQ(Call(TestService::status::Get::method_id, {}), Return_code::E_OK);
}

// A peer that has sent nothing leaves after the first-message timeout; one
// that has had an answer keeps its connection when it then stays quiet.
TEST_F(HostilePeers, ASilentConnectionIsClosedAndOneThatHasSpokenStays) {
    auto silent = Connect();
    auto talker = Talker();
    std::this_thread::sleep_for(m_firstMessageTimeout + 500ms);
    EXPECT_FALSE(silent->Read().has_value()) << "the silent connection was not closed";
    ASSERT_TRUE(talker->StillOpen()) << "the connection that had spoken was closed";
    ASSERT_TRUE(talker->Write(StatusRequest()));
    const auto answer = talker->Read();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->returnCode, Return_code::E_OK);
}

// A service whose silent connections stay long enough to fill its slots.
class PatientService : public HostilePeers {
protected:
    PatientService() : HostilePeers(60s) {}
};

// Connections that never send a message cannot lock a client out: at the cap,
// a new connection takes the place of the oldest silent one, and one that has
// sent a message is never that one.
TEST_F(PatientService, SilentConnectionsGiveWayToANewClient) {
    auto talker = Talker();
    constexpr int kSilent = 64;
    std::vector<std::unique_ptr<Raw_peer>> silent;
    for (int index = 0; index < kSilent; ++index) {
        silent.push_back(Connect());
        ASSERT_TRUE(silent.back()->Connected()) << index;
    }
    EXPECT_EQ(Call(TestService::status::Get::method_id, {}), Return_code::E_OK);
    // The talker and the client hold two slots: every silent connection but the newest that fit is gone.
    const int kept = kMaxConnections - 2;
    for (int index = 0; index < kSilent - kept; ++index) {
        EXPECT_FALSE(silent[index]->Read().has_value()) << "silent connection " << index << " is still open";
    }
    for (int index = kSilent - kept; index < kSilent; ++index) {
        EXPECT_TRUE(silent[index]->StillOpen()) << "silent connection " << index << " was closed";
    }
    ASSERT_TRUE(talker->Write(StatusRequest()));
    const auto answer = talker->Read();
    ASSERT_TRUE(answer.has_value()) << "the connection that had spoken was closed";
    EXPECT_EQ(answer->returnCode, Return_code::E_OK);
}

// When every slot is held by a connection that has sent a message, the cap
// still holds: a further connection is closed at once.
TEST_F(PatientService, TheCapHoldsAgainstConnectionsThatHaveSpoken) {
    std::vector<std::unique_ptr<Raw_peer>> talkers;
    for (int index = 0; index < kMaxConnections; ++index) {
        talkers.push_back(Talker());
    }
    EXPECT_FALSE(Connect()->Read().has_value()) << "a connection beyond the cap was kept";
    for (auto& talker : talkers) {
        ASSERT_TRUE(talker->Write(StatusRequest()));
        const auto answer = talker->Read();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->returnCode, Return_code::E_OK);
    }
}

// With a handler that does not return, calls beyond the budget are answered
// busy at once; the connection stays and serves once the handler returns.
TEST_F(HostilePeers, AStuckHandlerAndAFloodAreAnsweredBusy) {
    m_skeleton->computeHandler = [this](std::uint32_t value, const std::map<std::string, std::string>&) {
        m_release[m_case].WaitFor(1);
        return Ready(Counters{static_cast<std::uint16_t>(value), 0, 0});
    };
    struct Case {
        const char* name;
        int calls;
        std::size_t bytes;
        int mostAccepted;
    };
    const Case cases[] = {
        {"many small calls", 200, 1024, kMaxQueuedCalls},
        {"a few large calls", 12, 100 * 1024, static_cast<int>(kMaxQueuedBytes / (100 * 1024))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::map<Return_code, int> answers;
        Latch answered;
        for (int call = 0; call < c.calls; ++call) {
            m_consumer->Call(TestService::Compute::method_id, ComputePayload(c.bytes),
                             [&](const Call_result& outcome) {
                                 std::lock_guard<std::mutex> lock(mutex);
                                 ++answers[outcome.code];
                                 answered.Raise();
                             });
        }
        ASSERT_TRUE(answered.WaitFor(c.calls - c.mostAccepted)) << c.name;
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(answers[Return_code::E_NOT_READY], c.calls - c.mostAccepted) << c.name;
        }
        m_release[m_case].Raise();
        ASSERT_TRUE(answered.WaitFor(c.calls)) << c.name;
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(answers[Return_code::E_OK], c.mostAccepted) << c.name;
        }
        EXPECT_EQ(Call(TestService::status::Get::method_id, {}), Return_code::E_OK) << c.name;
        ++m_case;
    }
}

TEST_F(HostilePeers, FaultsOfPeersAreLoggedOncePerMinute) {
    ara::log::CaptureSink capture;
    for (int call = 0; call < 300; ++call) {
        EXPECT_EQ(Call(0x0777, {}), Return_code::E_UNKNOWN_METHOD);
        EXPECT_EQ(Call(TestService::Compute::method_id, {0x01}), Return_code::E_MALFORMED_MESSAGE);
    }
    std::size_t faults = 0;
    for (const auto& line : capture.Lines()) {
        faults += line.context == "COM" && line.level == ara::log::LogLevel::kWarn ? 1 : 0;
    }
    EXPECT_EQ(faults, 1u);
    EXPECT_TRUE(capture.ContainsFragment(": call of unknown method 1911"));
}

}  // namespace
