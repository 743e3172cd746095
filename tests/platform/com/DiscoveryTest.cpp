/*
 * Tests how a client finds services that come and go. The fixture deploys instances 1 and 2 with a
 * search interval of 20 ms; skeletons then start and stop offering while a search passes its
 * handler the list of instances present. Find_calls queues these lists across threads, so tests
 * can take them in order. Other tests cover stopping a search while its handler runs or from
 * inside it, and a subscription made before the service exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"

namespace {

using namespace pnc::test_service;
using rin::com::cpp_binding::Event_cache_update_policy;
using Proxy = proxy::TestServiceProxy;

// Records what the find handler is given, call by call.
class Find_calls {
public:
    // May run on another thread than the test's, so the queue is changed under the lock and a
    // waiting Next() is woken.
    void Record(const std::vector<Proxy::Handle_type>& handles) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> instances;
        for (const auto& handle : handles) {
            instances.push_back(handle.Deployment().instance);
        }
        m_calls.push_back(instances);
        m_changed.notify_all();
    }
    // The next call's instances; fails the test after the bound.
    std::vector<std::string> Next() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, Latch::kBound, [this] { return !m_calls.empty(); })) {
            ADD_FAILURE() << "the find handler was not called";
            // No instance has this name, so the caller's comparison fails as well instead of
            // passing where an empty list is expected.
            return {"none"};
        }
        auto instances = m_calls.front();
        m_calls.pop_front();
        return instances;
    }
    std::size_t Waiting() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::string>> m_calls;
};

class Discovery : public testing::Test {
protected:
    void SetUp() override {
        Test_deployment::Write({Test_deployment::Service(TestService::service_name, "1", 0x4002, "unix:find-1.sock"),
                                Test_deployment::Service(TestService::service_name, "2", 0x4002, "unix:find-2.sock")},
                               "\"discovery_interval_ms\": 20");
    }
};

TEST_F(Discovery, FindHandlerOnAppearDisappearAndReappear) {
    Find_calls calls;
    const auto search = Proxy::StartFindService([&](std::vector<Proxy::Handle_type> handles) { calls.Record(handles); },
                                                nuva::com::runtime::Instance_id("*"));
    {
        Test_skeleton first("1");
        first.Prepare();
        first.OfferService();
        EXPECT_EQ(calls.Next(), std::vector<std::string>{"1"});
        Test_skeleton second("2");
        second.Prepare();
        second.OfferService();
        EXPECT_EQ(calls.Next(), (std::vector<std::string>{"1", "2"}));
        first.StopOfferService();
        EXPECT_EQ(calls.Next(), std::vector<std::string>{"2"});
        second.StopOfferService();
        EXPECT_EQ(calls.Next(), std::vector<std::string>{});
        first.OfferService();
        EXPECT_EQ(calls.Next(), std::vector<std::string>{"1"});
    }
    // Leaving the block destroys first while it is offered, and the search must report that like a
    // stop; second had stopped already and adds no call.
    EXPECT_EQ(calls.Next(), std::vector<std::string>{});
    Proxy::StopFindService(search);
}

// A search's probe sends nothing, so the service closes it after its
// first-message timeout: the search connects again without reporting a
// change, and still sees the service go.
TEST_F(Discovery, AProbeClosedForItsSilenceIsNoDisappearance) {
    constexpr auto kFirstMessageTimeout = std::chrono::milliseconds(100);
    Test_deployment::Write({Test_deployment::Service(TestService::service_name, "1", 0x4002, "unix:find-1.sock")},
                           "\"discovery_interval_ms\": 20, \"first_message_timeout_ms\": " +
                               std::to_string(kFirstMessageTimeout.count()));
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();
    Find_calls calls;
    const auto search = Proxy::StartFindService([&](std::vector<Proxy::Handle_type> handles) { calls.Record(handles); },
                                                nuva::com::runtime::Instance_id("*"));
    EXPECT_EQ(calls.Next(), std::vector<std::string>{"1"});
    // Ten timeouts, 1 second in all, give the service time to close several silent probes.
    std::this_thread::sleep_for(kFirstMessageTimeout * 10);
    EXPECT_EQ(calls.Waiting(), 0u) << "the search reported a change while the service stood";
    skeleton.StopOfferService();
    EXPECT_EQ(calls.Next(), std::vector<std::string>{});
    Proxy::StopFindService(search);
}

TEST_F(Discovery, SearchForOneInstanceAndForAnUnknownService) {
    Find_calls calls;
    // Both instances are offered before the search starts, so a result of only 2 shows that the
    // filter works, not that 1 was late.
    Test_skeleton second("2");
    second.Prepare();
    second.OfferService();
    Test_skeleton first("1");
    first.Prepare();
    first.OfferService();
    const auto search = Proxy::StartFindService([&](std::vector<Proxy::Handle_type> handles) { calls.Record(handles); },
                                                nuva::com::runtime::Instance_id("2"));
    EXPECT_EQ(calls.Next(), std::vector<std::string>{"2"});
    Proxy::StopFindService(search);

    // Capturing starts before the call, so that the line logged on the way to the exception is
    // caught. Instance 9 is not in the deployment written by SetUp.
    ara::log::CaptureSink capture;
    EXPECT_THROW(Proxy::StartFindService([](std::vector<Proxy::Handle_type>) {}, nuva::com::runtime::Instance_id("9")),
                 std::invalid_argument);
    EXPECT_TRUE(capture.ContainsFragment("instance 9 is not deployed"));
}

TEST_F(Discovery, StopFindServiceWaitsForTheHandlerInProgress) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();
    Latch entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> handlerDone{false};
    // The handler signals that it has begun, then holds until released; the bound on its wait
    // keeps a failing test from hanging.
    const auto search = Proxy::StartFindService(
        [&](std::vector<Proxy::Handle_type>) {
            entered.Raise();
            released.wait_for(Latch::kBound);
            handlerDone = true;
        },
        nuva::com::runtime::Instance_id("*"));
    ASSERT_TRUE(entered.WaitFor());
    std::atomic<bool> stopping{false};
    // handlerDone is read right after StopFindService returns, so it is true only if the handler
    // had finished by then.
    auto stopped = std::async(std::launch::async, [&] {
        stopping = true;
        Proxy::StopFindService(search);
        return handlerDone.load();
    });
    // Holds the release back until the other thread is about to stop the search; released earlier,
    // the handler could be done before the stop is even tried.
    while (!stopping) {
        std::this_thread::yield();
    }
    release.set_value();
    ASSERT_EQ(stopped.wait_for(Latch::kBound), std::future_status::ready);
    EXPECT_TRUE(stopped.get()) << "StopFindService returned while the handler ran";
}

TEST_F(Discovery, HandlerThatStopsItsOwnSearchAndBuildsAProxy) {
    Test_skeleton skeleton("1");
    skeleton.Prepare({});
    skeleton.OfferService();
    // The handler can run before StartFindService has returned its handle, so the handle comes
    // through a promise: get() in the handler waits until the test has set it.
    std::promise<rin::com::someip::Find_service_handle> handle;
    auto handleFuture = handle.get_future().share();
    std::unique_ptr<Proxy> found;
    Latch done;
    const auto search = Proxy::StartFindService(
        [&](std::vector<Proxy::Handle_type> handles) {
            if (!found && !handles.empty()) {
                found = std::make_unique<Proxy>(handles.front());
                // A stop from inside the handler must not wait for that handler, or it would never
                // return.
                Proxy::StopFindService(handleFuture.get());
                done.Raise();
            }
        },
        nuva::com::runtime::Instance_id("*"));
    handle.set_value(search);
    ASSERT_TRUE(done.WaitFor());
    EXPECT_EQ(found->status.Get().get(), std::vector<std::uint32_t>{1});
}

TEST_F(Discovery, SubscriptionsComeBackWithTheService) {
    Latch received;
    // Built from a deployment handle with no service offered yet, so the one subscription has to
    // take effect when the service appears, and again in round 2 after the first skeleton is gone.
    Proxy proxy(HandleOf("1"));
    proxy.status.Subscribe(Event_cache_update_policy::newest_n, 1);
    proxy.status.SetReceiveHandler([&] { received.Raise(); });
    for (std::uint32_t round = 1; round <= 2; ++round) {
        Test_skeleton skeleton("1");
        skeleton.Prepare();
        // Set before the offer and different per round, so a sample left over from round 1 would
        // fail round 2.
        skeleton.status.Update({round});
        skeleton.OfferService();
        ASSERT_TRUE(received.WaitFor(static_cast<int>(round)));
        proxy.status.Update();
        const auto samples = proxy.status.GetCachedSamples();
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(*samples.front(), std::vector<std::uint32_t>{round});
    }
}

}  // namespace
