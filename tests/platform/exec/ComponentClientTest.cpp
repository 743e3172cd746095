/*
 * Checks how a component hears of state changes that reach the process as signals. A created
 * client announces kInit and kOn by itself, then turns SIGUSR1 into kPrepSD and SIGUSR2 into kOn,
 * with the callback run on a thread of its own. Signal handling belongs to the whole process, so
 * one such client may exist at a time, and each test must let go of its client before the next
 * begins. The tests wait for each announcement before sending the next signal, which keeps the
 * order fixed.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/exec/ComponentClient.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"

namespace {

using ara::stm::ComponentClient;
using ara::stm::ComponentClientReturnType;
using pnc::test::Eventually;

// The thread is kept as well, so a test can tell which one ran the callback.
struct Announcement {
    unsigned int state;
    std::string name;
    std::thread::id thread;
};

// Records what state management announced, as a component would see it.
class Recorder {
public:
    // The callable holds a pointer to this recorder, which must therefore outlive the client. The
    // tests declare the recorder first, so the client is destroyed first.
    ComponentClient::StateChangeCallback Callback() {
        return [this](const ComponentClient&, unsigned int state, const std::string& name) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_announcements.push_back({state, name, std::this_thread::get_id()});
        };
    }
    // Returns a copy made under the lock, since the listener's thread may append while the test
    // reads.
    std::vector<Announcement> Announcements() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_announcements;
    }
    std::size_t Count() const { return Announcements().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Announcement> m_announcements;
};

TEST(ComponentClientTest, AnnouncesInitAndOnThenSignalsOnAThreadOfItsOwn) {
    Recorder recorder;
    auto client = ara::stm::createComponentClient("PnC__TOLV1_Sys_Adaptive_01", recorder.Callback());
    ASSERT_NE(client, nullptr);
    // Both opening announcements must be in before the first signal is sent; otherwise kPrepSD
    // could not be told apart by its position.
    ASSERT_TRUE(Eventually([&] { return recorder.Count() == 2; }));

    ::kill(::getpid(), SIGUSR1);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() == 3; }));
    ::kill(::getpid(), SIGUSR2);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() == 4; }));

    const auto seen = recorder.Announcements();
    const std::vector<std::pair<unsigned int, std::string>> expected = {
        {ComponentClient::kStateInit, "kInit"},
        {ComponentClient::kStateOn, "kOn"},
        {ComponentClient::kStatePrepareShutdown, "kPrepSD"},
        {ComponentClient::kStateOn, "kOn"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].state, expected[i].first);
        EXPECT_EQ(seen[i].name, expected[i].second);
        EXPECT_EQ(seen[i].thread, seen[0].thread) << "every announcement comes from the listener's thread";
        EXPECT_NE(seen[i].thread, std::this_thread::get_id());
    }
}

// Confirmations are kept in the order they were given, including one with kInvalid, and each
// leaves a log line with the name, the number and the result of the state.
TEST(ComponentClientTest, ConfirmationsAreLoggedAndRecorded) {
    ara::log::CaptureSink capture;
    ComponentClient client("persistence", nullptr);
    client.ConfirmComponentState(ComponentClient::kStatePrepareShutdown, "kPrepSD",
                                 ComponentClientReturnType::kSuccess);
    client.ConfirmComponentState(ComponentClient::kStateInit, "kInit", ComponentClientReturnType::kInvalid);
    EXPECT_TRUE(capture.Contains("[STM] persistence confirmed state kPrepSD (2) with kSuccess"));
    EXPECT_TRUE(capture.Contains("[STM] persistence confirmed state kInit (0) with kInvalid"));
    const auto confirmations = client.Confirmations();
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(confirmations[0].stateName, "kPrepSD");
    EXPECT_EQ(confirmations[0].result, ComponentClientReturnType::kSuccess);
    EXPECT_EQ(confirmations[1].state, ComponentClient::kStateInit);
    EXPECT_EQ(confirmations[1].result, ComponentClientReturnType::kInvalid);
}

TEST(ComponentClientTest, OneListenerAtATimeAndAFailingComponentDoesNotEndIt) {
    std::atomic<int> announcements{0};
    auto failing = ara::stm::createComponentClient("failing", [&](const ComponentClient&, unsigned int,
                                                                  const std::string&) {
        // Counted before the throw, so the count shows that the callback was entered even though
        // it never returns normally.
        ++announcements;
        throw std::runtime_error("component failed");
    });
    ASSERT_NE(failing, nullptr);
    // Null because the first client still holds the signals, not because the callback is null: the
    // last line of this test passes a null callback too and gets a client.
    EXPECT_EQ(ara::stm::createComponentClient("second", nullptr), nullptr);
    // Reaching 2 means that the exception from kInit did not keep kOn from being announced; the
    // signal after it then brings the third.
    ASSERT_TRUE(Eventually([&] { return announcements == 2; }));
    ::kill(::getpid(), SIGUSR1);
    ASSERT_TRUE(Eventually([&] { return announcements == 3; }));
    // Destroying the client frees the place for the next one.
    failing.reset();

    EXPECT_NE(ara::stm::createComponentClient("after", nullptr), nullptr);
}

// At namespace scope because a signal handler is a plain function and can capture nothing. It does
// no more than raise an atomic, as little else is allowed inside a handler.
std::atomic<int> g_previous_handler_calls{0};
extern "C" void CountSignal(int) { ++g_previous_handler_calls; }

TEST(ComponentClientTest, EndingTheClientGivesTheSignalsBack) {
    struct sigaction counting {};
    counting.sa_handler = CountSignal;
    sigemptyset(&counting.sa_mask);
    struct sigaction original {};
    // The test's own handler goes in before the client exists, so it is the one the client has to
    // put back. The handler found here is kept and restored at the end for the tests that follow.
    ASSERT_EQ(::sigaction(SIGUSR1, &counting, &original), 0);
    {
        Recorder recorder;
        auto client = ara::stm::createComponentClient("scoped", recorder.Callback());
        ASSERT_TRUE(Eventually([&] { return recorder.Count() == 2; }));
        ::kill(::getpid(), SIGUSR1);
        ASSERT_TRUE(Eventually([&] { return recorder.Count() == 3; }));
    }
    // Still zero, so the signal sent inside the block went to the client alone. The next one must
    // reach CountSignal; if the client left the default action instead, SIGUSR1 would end the test
    // process.
    EXPECT_EQ(g_previous_handler_calls, 0);
    ::kill(::getpid(), SIGUSR1);
    EXPECT_TRUE(Eventually([] { return g_previous_handler_calls == 1; }));
    ::sigaction(SIGUSR1, &original, nullptr);
}

}  // namespace
