/*
 * Exercises the authentication timer subject through its public calls, using observers that record
 * what they are told. Most tests set an interval of one hour so that only explicit calls produce
 * events, while the timeout test uses 5 ms. Event lists are compared in full to pin down the order
 * and number of notifications. Thread counts show that restarts and stops leave no timer thread
 * behind, and captured log lines confirm some of the steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ThreadCount.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth_timer::CAuthenticationTimerSubject;
using pnc::pnc_service::pnc_auth_timer::IAuthenticationTimerObserver;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using pnc::test::ThreadsOfThisProcess;
using pnc::test::ThreadsSettleAtMost;
using Event = IAuthenticationTimerObserver::EAuthTimerEventType;

constexpr auto kStart = Event::E_AuthTimerEvent_Start;
constexpr auto kStop = Event::E_AuthTimerEvent_Stop;
constexpr auto kTimeout = Event::E_AuthTimerEvent_Timeout;
// Far longer than any test, so a recorded Timeout would be an error, and a stop that waited for
// the expiry would show up as a join that does not finish.
constexpr auto kNotWithinTheTest = std::chrono::hours(1);

// The thread id is kept beside the event so that a test can tell on which thread the notification
// came.
struct Received {
    Event event;
    std::thread::id thread;
};

// Locked because a timeout is recorded on the timer thread while the test thread reads. The
// readers return copies, so comparisons run without the lock.
class RecordingTimerObserver : public IAuthenticationTimerObserver {
public:
    void Update(EAuthTimerEventType event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back({event, std::this_thread::get_id()});
    }
    std::vector<Event> Events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Event> events;
        for (const auto& received : m_received) {
            events.push_back(received.event);
        }
        return events;
    }
    std::vector<Received> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

// One observer for all three events puts them in a single list, which shows their order across the
// event kinds.
std::shared_ptr<RecordingTimerObserver> ObserveAll(CAuthenticationTimerSubject& subject) {
    auto observer = std::make_shared<RecordingTimerObserver>();
    for (auto event : {kStart, kStop, kTimeout}) {
        subject.RegisterObserver(event, observer);
    }
    return observer;
}

TEST(AuthenticationTimerSubject, StopWithoutStartSendsOneStop) {
    CAuthenticationTimerSubject subject(kNotWithinTheTest);
    auto stopOnly = std::make_shared<RecordingTimerObserver>();
    subject.RegisterObserver(kStop, stopOnly);
    auto others = std::make_shared<RecordingTimerObserver>();
    subject.RegisterObserver(kStart, others);
    subject.RegisterObserver(kTimeout, others);
    // No timer was started, yet Stop is still sent. The second observer stays empty, which shows
    // that registration is per event.
    subject.StopTimer();
    EXPECT_EQ(stopOnly->Events(), std::vector<Event>{kStop});
    EXPECT_TRUE(others->Events().empty());
}

TEST(AuthenticationTimerSubject, StartTwiceRestartsWithOneThread) {
    // Taken before the subject exists, since the process may already have other threads; later
    // counts are relative to it.
    const std::size_t threadsBefore = ThreadsOfThisProcess();
    {
        CAuthenticationTimerSubject subject(kNotWithinTheTest);
        auto observer = ObserveAll(subject);
        subject.StartTimer();
        // Restarting a running timer sends Stop for the old one before the new Start, which gives
        // the three entries expected below.
        subject.StartTimer();
        EXPECT_EQ(observer->Events(), (std::vector<Event>{kStart, kStop, kStart}));
        // The first timer's thread was joined by the restart.
        EXPECT_TRUE(ThreadsSettleAtMost(threadsBefore + 1));
        // The settled upper bound alone would also hold with no timer thread at all; the exact
        // count shows that the restarted one is running.
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 1);

        // Stops from a thread other than the one that started the timer.
        BoundedThread stopper([&] { subject.StopTimer(); });
        stopper.Join();
        EXPECT_EQ(observer->Events(), (std::vector<Event>{kStart, kStop, kStart, kStop}));
        EXPECT_TRUE(ThreadsSettleAtMost(threadsBefore));
    }
    EXPECT_TRUE(ThreadsSettleAtMost(threadsBefore));
}

TEST(AuthenticationTimerSubject, TimeoutArrivesOnTheTimerThreadThenRestartSendsStopAndStart) {
    CAuthenticationTimerSubject subject(5ms);
    auto timeouts = std::make_shared<RecordingTimerObserver>();
    subject.RegisterObserver(kTimeout, timeouts);
    // Created before StartTimer so that the line with the 5 ms timeout is captured.
    ara::log::CaptureSink capture;
    subject.StartTimer();
    // An assertion rather than an expectation, because the next check reads element 0, which must
    // exist.
    ASSERT_TRUE(Eventually([&] { return !timeouts->All().empty(); }));
    EXPECT_NE(timeouts->All()[0].thread, std::this_thread::get_id()) << "Timeout comes on the timer thread";
    EXPECT_TRUE(capture.Contains("CAuthenticationTimerSubject::StartTimer() call in - was set to 5 [milliseconds] timeout...)"));
    EXPECT_TRUE(capture.Contains("CAuthenticationTimerSubject::TimeoutEventCallback() callback ..."));

    // The expired timer is replaced: Stop first, then Start.
    subject.UnregisterObservers();
    // A fresh observer, so the earlier timeout does not mix with the events of the restart.
    auto restarts = std::make_shared<RecordingTimerObserver>();
    subject.RegisterObserver(kStart, restarts);
    subject.RegisterObserver(kStop, restarts);
    subject.StartTimer();
    // The new 5 ms timer may expire before this check, but this observer is not registered for
    // Timeout, so its list stays at two entries.
    EXPECT_EQ(restarts->Events(), (std::vector<Event>{kStop, kStart}));
    subject.StopTimer();
}

TEST(AuthenticationTimerSubject, LaterObserversHearFirstAndDuplicatesAreKeptOnce) {
    CAuthenticationTimerSubject subject(kNotWithinTheTest);
    std::vector<int> order;
    // Its Update takes no lock: the test only calls StopTimer, so no timer thread runs beside it.
    struct Named : IAuthenticationTimerObserver {
        Named(int id, std::vector<int>& order) : m_id(id), m_order(order) {}
        void Update(EAuthTimerEventType) override { m_order.push_back(m_id); }
        int m_id;
        std::vector<int>& m_order;
    };
    auto handler = std::make_shared<Named>(2, order);
    auto stateMachine = std::make_shared<Named>(3, order);
    subject.RegisterObserver(kStop, stateMachine);
    subject.RegisterObserver(kStop, handler);
    // Registered a second time on purpose: kept twice, it would make the order below {2, 2, 3}.
    subject.RegisterObserver(kStop, handler);
    EXPECT_TRUE(subject.ObserverIsRegisteredForTimerEvent(kStop, handler));
    EXPECT_FALSE(subject.ObserverIsRegisteredForTimerEvent(kTimeout, handler));
    subject.StopTimer();
    EXPECT_EQ(order, (std::vector<int>{2, 3}));

    subject.UnregisterObserver(kStop, handler);
    // Removing a null observer must leave the others alone, so the next Stop still reaches
    // observer 3 and appends one more 3.
    subject.UnregisterObserver(kStop, nullptr);
    subject.StopTimer();
    EXPECT_EQ(order, (std::vector<int>{2, 3, 3}));

    // This overload names no event. With observer 3 gone as well, the last Stop adds nothing and
    // the size stays 3.
    subject.UnregisterObserver(stateMachine);
    subject.StopTimer();
    EXPECT_EQ(order.size(), 3u);
}

// An observer that restarts the timer whenever it hears Stop: during
// StartTimer's own Stop that nested start returns at once.
class RestartingObserver : public IAuthenticationTimerObserver {
public:
    explicit RestartingObserver(CAuthenticationTimerSubject& subject) : m_subject(subject) {}
    void Update(EAuthTimerEventType event) override {
        if (event == kStop) {
            m_subject.StartTimer();
        }
    }

private:
    CAuthenticationTimerSubject& m_subject;
};

TEST(AuthenticationTimerSubject, NestedCallsFromObserversDoNotRecurse) {
    CAuthenticationTimerSubject subject(kNotWithinTheTest);
    auto observer = ObserveAll(subject);
    subject.RegisterObserver(kStop, std::make_shared<RestartingObserver>(subject));
    // Sends only Start, so the restarting observer stays quiet. The second call sends Stop, and
    // its nested StartTimer runs inside that notification.
    subject.StartTimer();
    subject.StartTimer();
    // A nested start that did its own work would add further entries to this list.
    EXPECT_EQ(observer->Events(), (std::vector<Event>{kStart, kStop, kStart}));
    // Ends this way because StopTimer would send Stop and set off the restarting observer again.
    subject.EndAllStuff();
}

TEST(AuthenticationTimerSubject, EndingWithARunningTimerIsPromptAndSilent) {
    ara::log::CaptureSink capture;
    CAuthenticationTimerSubject subject(kNotWithinTheTest);
    auto observer = ObserveAll(subject);
    subject.StartTimer();
    BoundedThread ending([&] { subject.EndAllStuff(); });
    ending.Join();
    // Ending a running timer sends no Stop, so the list still holds just the Start.
    EXPECT_EQ(observer->Events(), std::vector<Event>{kStart});
    EXPECT_TRUE(subject.IsEnded());
    EXPECT_TRUE(capture.Contains("CAuthenticationTimerSubject::UnregisterObservers() - all the observers was unregistered!"));
    EXPECT_TRUE(capture.Contains("CAuthenticationTimerSubject::EndAllStuff - successfully!"));
    // Once ended, a further StopTimer reaches nobody, and the list stays as it was.
    subject.StopTimer();
    EXPECT_EQ(observer->Events(), std::vector<Event>{kStart});

    // On the heap so that destruction can run on another thread. The watcher is held by the test
    // and can be read after the subject is gone.
    auto destroyed = std::make_unique<CAuthenticationTimerSubject>(kNotWithinTheTest);
    auto watcher = ObserveAll(*destroyed);
    destroyed->StartTimer();
    BoundedThread destroyer([&] { destroyed.reset(); });
    destroyer.Join();
    EXPECT_EQ(watcher->Events(), std::vector<Event>{kStart});
}

TEST(AuthenticationTimerSubject, ConcurrentStartsAndStops) {
    const std::size_t threadsBefore = ThreadsOfThisProcess();
    CAuthenticationTimerSubject subject(kNotWithinTheTest);
    auto observer = ObserveAll(subject);
    constexpr int kRounds = 50;
    {
        std::vector<std::unique_ptr<BoundedThread>> callers;
        for (int t = 0; t < 4; ++t) {
            callers.push_back(std::make_unique<BoundedThread>([&subject, t] {
                for (int i = 0; i < kRounds; ++i) {
                    // Neighbouring callers alternate in opposite phase: caller 0 starts on even
                    // rounds, caller 1 on odd ones. Each makes 25 starts and 25 stops, so four
                    // callers make 100 of each.
                    if ((i + t) % 2 == 0) {
                        subject.StartTimer();
                    } else {
                        subject.StopTimer();
                    }
                }
            }));
        }
        for (auto& caller : callers) {
            caller->Join();
        }
    }
    // The last concurrent call may have been a start, so this stop makes sure no timer thread is
    // left before the count.
    subject.StopTimer();
    EXPECT_TRUE(ThreadsSettleAtMost(threadsBefore));
    int starts = 0;
    int stops = 0;
    for (auto event : observer->Events()) {
        // The comparison adds 1 for a match and 0 otherwise.
        starts += event == kStart;
        stops += event == kStop;
        EXPECT_NE(event, kTimeout);
    }
    // Every StartTimer sends exactly one Start, which gives 100.
    EXPECT_EQ(starts, 2 * kRounds);
    // The 100 concurrent stops and the final one give at least 101. Starts that replace a running
    // timer send a Stop of their own, so the total can be higher.
    EXPECT_GE(stops, 2 * kRounds + 1);
}

}  // namespace
