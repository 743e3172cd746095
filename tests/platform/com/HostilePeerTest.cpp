#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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

constexpr std::uint16_t kServiceId = 0x4005;
constexpr int kMaxConnections = 16;
constexpr auto kReadTimeout = 500ms;
constexpr int kMaxQueuedCalls = 8;
constexpr std::size_t kMaxQueuedBytes = 256 * 1024;

// A Compute call whose options carry `bytes` bytes of text.
Bytes ComputePayload(std::size_t bytes) {
    rin::com::someip::serialization::Serializer writer;
    writer.Write(std::uint32_t{1});
    writer.Write(std::map<std::string, std::string>{{"fill", std::string(bytes, 'f')}});
    return writer.TakeBytes();
}

class HostilePeers : public testing::Test {
protected:
    void SetUp() override {
        Test_deployment::Write(
            {Test_deployment::Service(TestService::service_name, "1", kServiceId, "unix:hostile.sock", 20000)},
            "\"read_timeout_ms\": " + std::to_string(kReadTimeout.count()) +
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
    half.serviceId = kServiceId;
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
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              (kReadTimeout + 3s).count())
        << "ms until every silent peer was closed";
    EXPECT_EQ(Call(TestService::status::Get::method_id, {}), Return_code::E_OK);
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
