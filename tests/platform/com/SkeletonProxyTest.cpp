/*
 * Runs a skeleton and a proxy of the same small service against each other, over Unix sockets and
 * loopback TCP, and checks what arrives on either side. The fixture writes the deployment first; a
 * test then gives a skeleton its values and handlers, offers it, and builds a proxy from the
 * handle of the same instance. Values and handlers that the offer depends on have to be in place
 * before OfferService. Handlers run apart from the test body, so the two meet through latches,
 * atomics and futures.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/binding/Communication_error.h"
#include "platform/com/transport/Socket.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/platform/com/Latch.h"
#include "tests/platform/com/TestDeployment.h"
#include "tests/platform/com/TestSkeleton.h"

namespace {

using namespace pnc::test_service;
using namespace std::chrono_literals;
using rin::com::cpp_binding::Communication_error;
using rin::com::cpp_binding::Event_cache_update_policy;
using rin::com::cpp_binding::Method_call_processing_mode;
using rin::com::someip::Return_code;
using Records = TestService::records::FieldType;

DT_record Record(std::uint32_t count) {
    DT_record record;
    record.count = count;
    return record;
}

// Takes the future over and bounds the wait, so a reply that fails to come turns into an exception
// and not a hung test run. A failure stored in the future is rethrown by get().
template <typename T>
T GetWithin(nuva::com::Future<T>&& future) {
    if (future.wait_for(Latch::kBound) != std::future_status::ready) {
        throw std::runtime_error("the future did not complete");
    }
    return future.get();
}

// How a call ends, whether the request could not be sent or its future failed.
template <typename Call>
Return_code OutcomeOf(Call call) {
    try {
        // The request is made inside the try, so an error thrown by the call itself and one held
        // by its future reach the same catch. The runtime_error of GetWithin is not turned into a
        // code and fails the test.
        GetWithin(call());
    } catch (const Communication_error& error) {
        return error.Code();
    }
    return Return_code::E_OK;
}

// Gives the tests three instances under one service id that differ in transport and reply timeout:
// 1 on a Unix socket and 2 on loopback TCP, both with 20000 ms, and 3 on a Unix socket with 300
// ms.
class SkeletonProxy : public testing::Test {
protected:
    // Runs before each test body. The first write also creates the scratch folder and sets the
    // environment variables, ahead of the first lookup of an instance.
    void SetUp() override {
        // Instance 3 has a short reply timeout; the others one that a loaded machine never reaches.
        Test_deployment::Write({Test_deployment::Service(TestService::service_name, "1", 0x4001, "unix:test-1.sock", 20000),
                                Test_deployment::Service(TestService::service_name, "2", 0x4001,
                                                         "tcp:127.0.0.1:" + std::to_string(Test_deployment::FreeTcpPort()),
                                                         20000),
                                Test_deployment::Service(TestService::service_name, "3", 0x4001, "unix:test-3.sock", 300)});
    }
};

TEST_F(SkeletonProxy, FieldGetSetAndNotificationRoundTrip) {
    Test_skeleton skeleton("1");
    skeleton.Prepare({Record(1)});
    Latch sets;
    skeleton.records.RegisterSetHandler([&](const Records& requested) {
        sets.Raise();
        // The answer is the handler's value; nothing is stored or notified by the layer.
        Records answer = requested;
        // Makes the answer differ from the request: {5} goes in and {5, 99} comes back, so a layer
        // that merely echoed the request would be noticed.
        answer.push_back(Record(99));
        return Ready(answer);
    });
    skeleton.OfferService();

    Latch received;
    proxy::TestServiceProxy proxy(HandleOf("1"));
    proxy.records.Subscribe(Event_cache_update_policy::last_n, 2);
    proxy.records.SetReceiveHandler([&] { received.Raise(); });
    ASSERT_TRUE(received.WaitFor(1)) << "a subscriber starts with the current value";

    EXPECT_EQ(GetWithin(proxy.records.Get()), Records{Record(1)});
    const Records answer = GetWithin(proxy.records.Set({Record(5)}));
    EXPECT_EQ(answer, (Records{Record(5), Record(99)}));
    EXPECT_EQ(sets.Count(), 1);
    EXPECT_EQ(GetWithin(proxy.records.Get()), Records{Record(1)});

    skeleton.records.Update({Record(2), Record(3)});
    ASSERT_TRUE(received.WaitFor(2));
    proxy.records.Update();
    const auto samples = proxy.records.GetCachedSamples();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(*samples.back(), (Records{Record(2), Record(3)}));
    // Had the set sent a notification as well, three values would have passed through a cache of
    // two and the starting value would no longer be in front.
    EXPECT_EQ(*samples.front(), Records{Record(1)}) << "the set did not notify";
}

TEST_F(SkeletonProxy, GetHandlerAnswersInsteadOfTheStoredValue) {
    Test_skeleton skeleton("2");
    skeleton.Prepare({Record(1)});
    skeleton.records.RegisterGetHandler([] { return Ready(Records{Record(7)}); });
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("2"));
    EXPECT_EQ(GetWithin(proxy.records.Get()), Records{Record(7)});
    EXPECT_EQ(GetWithin(proxy.status.Get()), std::vector<std::uint32_t>{1});
}

TEST_F(SkeletonProxy, MethodsWithArgumentsVoidAndApplicationErrors) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.records.RegisterSetHandler([](const Records&) -> nuva::com::Future<Records> { throw Refused(4); });
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("1"));

    // 300 does not fit in one byte, so a first counter cut to its low byte would show up as 300 -
    // 256 = 44.
    EXPECT_EQ(GetWithin(proxy.Compute(std::uint32_t{300}, std::map<std::string, std::string>{{"a", "b"}})),
              (Counters{300, 1, 1}));
    GetWithin(proxy.Reset());
    EXPECT_EQ(skeleton.resets.load(), 1);

    skeleton.computeHandler = [](std::uint32_t, const std::map<std::string, std::string>&) {
        nuva::com::Promise<Counters> promise;
        promise.set_exception(std::make_exception_ptr(Refused(7)));
        return promise.get_future();
    };
    try {
        GetWithin(proxy.Compute(std::uint32_t{1}, std::map<std::string, std::string>{}));
        FAIL() << "the application error did not arrive";
    } catch (const Refused& error) {
        // The reason travels as one byte: serialize writes the 7 on the skeleton side, and
        // RefusedErrors builds a new Refused from that payload on the proxy side.
        EXPECT_EQ(error.Reason(), 7);
    }
    try {
        GetWithin(proxy.records.Set({}));
        FAIL() << "the application error of the setter did not arrive";
    } catch (const Refused& error) {
        EXPECT_EQ(error.Reason(), 4);
    }

    // An exception that is no application error is a plain E_NOT_OK.
    skeleton.computeHandler = [](std::uint32_t, const std::map<std::string, std::string>&) -> nuva::com::Future<Counters> {
        throw std::runtime_error("broken");
    };
    try {
        GetWithin(proxy.Compute(std::uint32_t{1}, std::map<std::string, std::string>{}));
        FAIL();
    } catch (const Communication_error& error) {
        EXPECT_EQ(error.Code(), Return_code::E_NOT_OK);
    }
}

TEST_F(SkeletonProxy, AnswerOfAFutureSatisfiedLaterOnAnotherThread) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    nuva::com::Promise<Counters> pending;
    std::mutex pendingMutex;
    Latch entered;
    skeleton.computeHandler = [&](std::uint32_t, const std::map<std::string, std::string>&) {
        // The latch goes up before get_future() is called, so the lock is what keeps the other
        // thread from setting the value until the future has been taken out of the promise.
        std::lock_guard<std::mutex> lock(pendingMutex);
        entered.Raise();
        return pending.get_future();
    };
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("1"));
    auto future = proxy.Compute(std::uint32_t{1}, std::map<std::string, std::string>{});
    ASSERT_TRUE(entered.WaitFor());
    std::thread later([&] {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pending.set_value(Counters{5, 6, 7});
    });
    later.join();
    EXPECT_EQ(GetWithin(std::move(future)), (Counters{5, 6, 7}));
}

TEST_F(SkeletonProxy, OfferChecksRefuseIncompleteSkeletons) {
    // Each row leaves out one of three preparations and names the message expected for it. The
    // numbers are the ids in TestService: notifier 0 is records, notifier 1 is status, method 1 is
    // the setter of records.
    struct Case {
        bool updateRecords;
        bool updateStatus;
        bool setHandler;
        const char* problem;
    };
    for (const Case& item : {Case{false, true, true, "field notifier 0 has no value"},
                             Case{true, false, true, "field notifier 1 has no value"},
                             Case{true, true, false, "method 1 has no handler"}}) {
        ara::log::CaptureSink capture;
        Test_skeleton skeleton("1");
        if (item.updateRecords) {
            skeleton.records.Update({});
        }
        if (item.updateStatus) {
            skeleton.status.Update({});
        }
        if (item.setHandler) {
            skeleton.records.RegisterSetHandler([](const Records& value) { return Ready(value); });
        }
        try {
            skeleton.OfferService();
            ADD_FAILURE() << "offered without " << item.problem;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(item.problem), std::string::npos) << error.what();
        }
        EXPECT_TRUE(capture.ContainsFragment(item.problem));
        // A refused offer must not leave a listener behind, so a plain connect to the endpoint has
        // to fail.
        EXPECT_FALSE(rin::com::someip::Socket::Connect(HandleOf("1").Deployment().endpoint).IsValid());
    }
}

TEST_F(SkeletonProxy, InstanceThatIsNotDeployedIsRefusedAtConstruction) {
    ara::log::CaptureSink capture;
    EXPECT_THROW(Test_skeleton("9"), std::invalid_argument);
    EXPECT_TRUE(capture.ContainsFragment("pnc::test_service::TestService instance 9 is not deployed"));
}

TEST_F(SkeletonProxy, ParallelModeRunsCallsAtTheSameTime) {
    Test_skeleton skeleton("1", Method_call_processing_mode::parallel);
    skeleton.Prepare();
    Latch inside;
    skeleton.computeHandler = [&](std::uint32_t value, const std::map<std::string, std::string>&) {
        inside.Raise();
        // Only returns once the other call is inside too.
        const bool both = inside.WaitFor(2);
        // The flag becomes the second counter: 1 if both calls met inside the handler, 0 if the
        // wait ran out, as it would with calls run one after the other.
        return Ready(Counters{static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(both), 0});
    };
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("1"));
    // Both requests go out before either result is awaited; waiting for the first one right away
    // would leave it alone in the handler.
    auto first = proxy.Compute(std::uint32_t{1}, std::map<std::string, std::string>{});
    auto second = proxy.Compute(std::uint32_t{2}, std::map<std::string, std::string>{});
    EXPECT_EQ(GetWithin(std::move(first)).second, 1);
    EXPECT_EQ(GetWithin(std::move(second)).second, 1);
}

TEST_F(SkeletonProxy, SequentialModeRunsOneCallAtATimeInOrder) {
    Test_skeleton skeleton("1", Method_call_processing_mode::sequential);
    skeleton.Prepare();
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::mutex orderMutex;
    std::vector<std::uint32_t> order;
    skeleton.computeHandler = [&](std::uint32_t value, const std::map<std::string, std::string>&) {
        const int now = ++inside;
        int most = mostInside.load();
        // Raises mostInside to now unless a value at least as large is there already. A failed
        // exchange reloads most and the comparison is repeated: with now = 2 and most = 1 the 2 is
        // stored, with most = 3 the loop ends.
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
        // Stretches the run, so that another one started too early would overlap with it and be
        // counted.
        std::this_thread::sleep_for(5ms);
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(value);
        }
        --inside;
        return Ready(Counters{});
    };
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("1"));
    std::vector<nuva::com::Future<Counters>> calls;
    for (std::uint32_t value = 0; value < 5; ++value) {
        calls.push_back(proxy.Compute(value, std::map<std::string, std::string>{}));
    }
    // After the five answers no run is left, so the vector can be read below without the lock.
    for (auto& call : calls) {
        GetWithin(std::move(call));
    }
    EXPECT_EQ(mostInside.load(), 1);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

TEST_F(SkeletonProxy, StopOfferServiceWaitsForTheHandlerInFlight) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    Latch entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> handlerDone{false};
    skeleton.computeHandler = [&](std::uint32_t, const std::map<std::string, std::string>&) {
        entered.Raise();
        released.wait_for(Latch::kBound);
        handlerDone = true;
        return Ready(Counters{1, 2, 3});
    };
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("1"));
    auto call = proxy.Compute(std::uint32_t{1}, std::map<std::string, std::string>{});
    ASSERT_TRUE(entered.WaitFor());

    // Stopping is expected to block until the handler ends, so it gets its own thread. The flag is
    // read right after the return; false there would mean that the stop overtook the handler.
    auto stopped = std::async(std::launch::async, [&] {
        skeleton.StopOfferService();
        return handlerDone.load();
    });
    // The endpoint stops accepting first.
    const auto endpoint = HandleOf("1").Deployment().endpoint;
    bool accepting = true;
    // Polls with new connections until one is refused, for at most 1000 tries with 5 ms in
    // between, about 5 s of sleep. The next check needs the stop to have begun while the handler
    // is still held.
    for (int attempt = 0; attempt < 1000 && accepting; ++attempt) {
        accepting = rin::com::someip::Socket::Connect(endpoint).IsValid();
        if (accepting) {
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_FALSE(accepting);
    // A call that comes meanwhile on the open connection is answered, but not run.
    EXPECT_EQ(OutcomeOf([&] { return proxy.records.Get(); }), Return_code::E_NOT_READY);

    release.set_value();
    ASSERT_EQ(stopped.wait_for(Latch::kBound), std::future_status::ready);
    EXPECT_TRUE(stopped.get()) << "StopOfferService returned before the handler";
    EXPECT_EQ(GetWithin(std::move(call)), (Counters{1, 2, 3})) << "the answer in flight is still delivered";
    EXPECT_EQ(OutcomeOf([&] { return proxy.records.Get(); }), Return_code::E_NOT_REACHABLE) << "no longer offered";
}

TEST_F(SkeletonProxy, UpdateNeverWaitsForASubscriberThatDoesNotRead) {
    ara::log::CaptureSink capture;
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();

    // A subscriber that never reads: its socket buffer fills, then its queue.
    rin::com::someip::Socket stuck = rin::com::someip::Socket::Connect(HandleOf("1").Deployment().endpoint);
    ASSERT_TRUE(stuck.IsValid());
    rin::com::someip::Message subscribe;
    subscribe.serviceId = 0x4001;
    subscribe.methodId = 0x7FF0;
    subscribe.payload = {0x80, 0x00};
    const auto bytes = subscribe.Encode();
    // MSG_NOSIGNAL turns a closed peer into an error result in place of a SIGPIPE that would end
    // the test program. The size check makes sure that the subscription went out whole.
    ASSERT_EQ(::send(stuck.Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));

    Latch received;
    proxy::TestServiceProxy proxy(HandleOf("1"));
    proxy.records.Subscribe(Event_cache_update_policy::newest_n, 1);
    proxy.records.SetReceiveHandler([&] { received.Raise(); });
    ASSERT_TRUE(received.WaitFor(1));

    DT_record big;
    // 40 updates of 256 KiB add up to 10 MiB for a connection that nobody reads, which has to
    // overrun its buffer and queue for the log message below to appear.
    big.data = std::vector<std::uint8_t>(256 * 1024, 0x5A);
    auto updates = std::async(std::launch::async, [&] {
        for (int i = 0; i < 40; ++i) {
            skeleton.records.Update({big});
        }
    });
    ASSERT_EQ(updates.wait_for(Latch::kBound * 3), std::future_status::ready) << "Update blocked";
    EXPECT_TRUE(capture.ContainsFragment("the peer does not read"));
    // The reading subscriber still gets the newest value.
    skeleton.records.Update({Record(42)});
    bool newest = false;
    // Large values sent earlier may still be under way, so the loop looks at the cache after each
    // wait, whether or not the wait succeeded, and ends as soon as 42 is the newest sample.
    for (int attempt = 0; attempt < 200 && !newest; ++attempt) {
        received.WaitFor(received.Count() + 1);
        proxy.records.Update();
        const auto samples = proxy.records.GetCachedSamples();
        newest = !samples.empty() && *samples.back() == Records{Record(42)};
    }
    EXPECT_TRUE(newest);
}

TEST_F(SkeletonProxy, EveryCallCompletesWithinTheDeploymentTimeout) {
    Test_skeleton skeleton("3");
    skeleton.Prepare();
    nuva::com::Promise<Records> never;
    // Held through a shared pointer, so the lambda stays copyable and its const call operator can
    // still move the future out. The future is gone after one run, so the test makes a single
    // call.
    auto neverFuture = std::make_shared<nuva::com::Future<Records>>(never.get_future());
    skeleton.records.RegisterGetHandler([neverFuture] {
        // Hands out a future that nobody satisfies while the test runs.
        return std::move(*neverFuture);
    });
    skeleton.OfferService();
    proxy::TestServiceProxy proxy(HandleOf("3"));
    // The 300 ms of instance 3 have to end this call. If the bound in GetWithin ran out first, its
    // runtime_error would pass through OutcomeOf and fail the test.
    EXPECT_EQ(OutcomeOf([&] { return proxy.records.Get(); }), Return_code::E_TIMEOUT);
}

TEST_F(SkeletonProxy, CallsInFlightFailWhenTheProxyGoesAway) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    nuva::com::Promise<Counters> never;
    auto neverFuture = std::make_shared<nuva::com::Future<Counters>>(never.get_future());
    skeleton.computeHandler = [neverFuture](std::uint32_t, const std::map<std::string, std::string>&) {
        return std::move(*neverFuture);
    };
    skeleton.OfferService();
    auto proxy = std::make_unique<proxy::TestServiceProxy>(HandleOf("1"));
    auto call = proxy->Compute(std::uint32_t{1}, std::map<std::string, std::string>{});
    proxy.reset();
    try {
        GetWithin(std::move(call));
        FAIL();
    } catch (const Communication_error& error) {
        // Instance 1 has a timeout of 20000 ms and the handler's future stays open, so the
        // destruction of the proxy is what completes the call.
        EXPECT_EQ(error.Code(), Return_code::E_NOT_REACHABLE);
    }
}

TEST_F(SkeletonProxy, DestroyedProxyRunsNoReceiveHandlerAfterwards) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();

    std::atomic<bool> destroyed{false};
    std::atomic<int> lateRuns{0};
    Latch firstTicks;
    auto proxy = std::make_unique<proxy::TestServiceProxy>(HandleOf("1"));
    proxy->Ticks.Subscribe(Event_cache_update_policy::newest_n, 10);
    proxy->Ticks.SetReceiveHandler([&] {
        // The flag is set after the reset has returned, so runs that the destructor still waited
        // for are left out and those that come later are counted.
        if (destroyed) {
            ++lateRuns;
        }
        firstTicks.Raise();
        std::this_thread::sleep_for(1ms);
    });
    Latch witnessed;
    std::atomic<std::uint32_t> lastSeen{0};
    proxy::TestServiceProxy witness(HandleOf("1"));
    witness.Ticks.Subscribe(Event_cache_update_policy::newest_n, 100);
    witness.Ticks.SetReceiveHandler([&] {
        witness.Ticks.Update();
        for (const auto& sample : witness.Ticks.GetCachedSamples()) {
            lastSeen = *sample;
        }
        witnessed.Raise();
    });
    // Both subscriptions stand once each subscriber has seen a tick.
    std::uint32_t tick = 0;
    // A tick sent before a subscription stands may reach nobody, so sending repeats until both
    // have counted one. The limit of 1000 ticks with 2 ms after each ends it after some 2 s of
    // sleep.
    while ((firstTicks.Count() == 0 || witnessed.Count() == 0) && tick < 1000) {
        skeleton.Ticks.Send(++tick);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_GT(firstTicks.Count(), 0);
    ASSERT_GT(witnessed.Count(), 0);

    // The task is the sole user of tick until the wait below returns, so the counter needs no
    // lock.
    auto sender = std::async(std::launch::async, [&] {
        for (int i = 0; i < 200; ++i) {
            skeleton.Ticks.Send(++tick);
        }
    });
    proxy.reset();
    destroyed = true;
    sender.wait();
    // One more than was sent so far: after 3 ticks in the loop above and 200 from the sender it is
    // 204.
    const std::uint32_t last = ++tick;
    skeleton.Ticks.Send(last);
    // The arrival of the last tick at the witness shows that delivery was still working, without
    // which zero late runs would prove nothing.
    for (int attempt = 0; attempt < 300 && lastSeen != last; ++attempt) {
        witnessed.WaitFor(witnessed.Count() + 1);
    }
    EXPECT_EQ(lastSeen.load(), last);
    EXPECT_EQ(lateRuns.load(), 0);
}

// A client that removes its handler before it drops what the handler uses relies on this.
TEST_F(SkeletonProxy, AReplacedOrRemovedReceiveHandlerHasEndedItsRunWhenTheCallReturns) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();
    std::uint32_t tick = 0;
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        proxy::TestServiceProxy proxy(HandleOf("1"));
        proxy.Ticks.Subscribe(Event_cache_update_policy::newest_n, 10);
        Latch entered;
        Latch release;
        std::atomic<bool> ended{false};
        proxy.Ticks.SetReceiveHandler([&] {
            entered.Raise();
            release.WaitFor(1);
            ended = true;
        });
        while (entered.Count() == 0 && tick < 1000) {
            skeleton.Ticks.Send(++tick);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_GT(entered.Count(), 0);

        // A plain bool is enough, as the thread writes it and the test reads it after Join.
        bool endedFirst = false;
        pnc::test::BoundedThread replace([&] {
            proxy.Ticks.SetReceiveHandler(removed ? std::function<void()>() : [] {});
            endedFirst = ended;
        });
        // Gives the call time to return too early. If it did, it would have read ended as false
        // before the release.
        std::this_thread::sleep_for(100ms);
        release.Raise();
        replace.Join();
        EXPECT_TRUE(endedFirst) << "the call returned while the handler still ran";
    }
}

TEST_F(SkeletonProxy, EventCacheTakesTheNewestSamplesAndProxyValidatesCacheSize) {
    Test_skeleton skeleton("1");
    skeleton.Prepare();
    skeleton.OfferService();
    Latch received;
    proxy::TestServiceProxy proxy(HandleOf("1"));
    // Sizes 0 and 101 lie just outside the accepted range; 1 and 100 are used by other tests here.
    EXPECT_THROW(proxy.Ticks.Subscribe(Event_cache_update_policy::newest_n, 0), std::invalid_argument);
    EXPECT_THROW(proxy.Ticks.Subscribe(Event_cache_update_policy::newest_n, 101), std::invalid_argument);

    proxy.status.Subscribe(Event_cache_update_policy::newest_n, 2);
    // Set after subscribing, the handler still learns of the initial value.
    ASSERT_TRUE(proxy.status.GetCachedSamples().empty());
    proxy.status.SetReceiveHandler([&] { received.Raise(); });
    ASSERT_TRUE(received.WaitFor(1));
    proxy.status.Update();
    ASSERT_EQ(proxy.status.GetCachedSamples().size(), 1u);
    EXPECT_EQ(*proxy.status.GetCachedSamples().front(), std::vector<std::uint32_t>{1});
}

}  // namespace
