/*
 * Pins down what the one-shot, cyclic and variable cyclic timers do when Start, Stop and
 * destruction meet on different threads. Start blocks its caller until the timer ends, so most
 * tests run it on a bounded thread and call Stop from their own. For the one-shot and variable
 * timers, Arm marks the point from which a Stop counts against the coming Start; an earlier Stop
 * is forgotten. The cyclic timer is used without Arm, and its Stop is final.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/CRecursiveTimer.h"
#include "app/CTimer.h"
#include "app/CyclicTimer.h"
#include "app/OneShotTimer.h"
#include "app/VariableCyclicTimer.h"
#include "tests/common/BoundedThread.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_common::pnc_cyclic_timer::CyclicTimer;
using pnc::pnc_common::pnc_timer::CTimer;
using pnc::pnc_common::pnc_var_cyclic_timer::VariableCyclicTimer;
using pnc::pnc_service::pnc_timer::CRecursiveTimer;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using IntervalType = VariableCyclicTimer::EVariableCyclicTimerIntervalType;

// Long enough that only a Stop, a switch or the timer's end can finish such a wait within a test.
constexpr auto kNever = std::chrono::hours(1);
// Which thread gets ahead differs from round to round, so many rounds are needed to meet the rare
// orders.
constexpr int kRaceRounds = 300;

// Stop may land before the timer thread has even entered Start; it must end
// that Start all the same, and no callback may run.
template <typename Timer>
void StopBeforeTheWaitIsNeverLost() {
    Timer timer;
    std::atomic<int> callbacks{0};
    for (int round = 0; round < kRaceRounds; ++round) {
        // Arm runs before the thread is made, so the Stop below surely follows it even if Start
        // has not begun. Without Arm that Stop could hit an idle timer and be forgotten, leaving
        // Start to wait the full hour.
        timer.Arm();
        BoundedThread waiter([&] { timer.Start(kNever, [&] { ++callbacks; }); });
        timer.Stop();
        waiter.Join();
    }
    EXPECT_EQ(callbacks, 0);
}

TEST(OneShotTimers, StopBeforeTheWaitIsNeverLost) {
    StopBeforeTheWaitIsNeverLost<CTimer>();
    StopBeforeTheWaitIsNeverLost<CRecursiveTimer>();
}

TEST(OneShotTimers, ExpiryRunsTheCallbackOnceOnTheCallersThread) {
    CTimer timer;
    // A plain int is enough, as Start runs the callback on this very thread.
    int callbacks = 0;
    std::thread::id callbackThread;
    const auto begin = std::chrono::steady_clock::now();
    timer.Start(20ms, [&] {
        ++callbacks;
        callbackThread = std::this_thread::get_id();
    });
    // Only the lower bound is checked; how late the wake-up comes depends on the load of the
    // machine.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 20ms);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

// The owner pattern of the authentic-time cache: stop the idle timer, then
// start it on a new thread. The earlier Stop must not eat the new expiry.
TEST(OneShotTimers, StopOnAnIdleTimerDoesNotCancelTheNextStart) {
    CTimer timer;
    std::atomic<int> callbacks{0};
    timer.Stop();
    timer.Arm();
    BoundedThread waiter([&] { timer.Start(1ms, [&] { ++callbacks; }); });
    waiter.Join();
    EXPECT_EQ(callbacks, 1);

    // The same without Arm: Start alone must also disregard a Stop that came while the timer was
    // idle.
    timer.Stop();
    timer.Start(1ms, [&] { ++callbacks; });
    EXPECT_EQ(callbacks, 2);
}

TEST(OneShotTimers, NoCallbackStartsAfterStopReturned) {
    CTimer timer;
    std::atomic<int> callbacks{0};
    for (int round = 0; round < kRaceRounds; ++round) {
        timer.Arm();
        // Periods of 0, 1 and 2 ms in turn let the expiry fall before, close to or after the Stop.
        BoundedThread waiter([&] { timer.Start(std::chrono::milliseconds(round % 3), [&] { ++callbacks; }); });
        timer.Stop();
        // The callback may or may not have run by now, so the count is compared with itself and
        // not with a fixed number. A callback already running must finish before Stop returns, or
        // the count could still grow.
        const int afterStop = callbacks;
        waiter.Join();
        EXPECT_EQ(callbacks, afterStop);
    }
}

TEST(OneShotTimers, RecursiveTimerCallbackMayStopItsOwnTimer) {
    CRecursiveTimer timer;
    int callbacks = 0;
    BoundedThread waiter([&] {
        timer.Start(1ms, [&] {
            ++callbacks;
            // Stop is called on the thread that is inside Start. Any lock the timer holds during
            // the callback must therefore be one this thread can take again.
            timer.Stop();
        });
    });
    waiter.Join();
    EXPECT_EQ(callbacks, 1);
}

// A wake-up for no reason on every other wait: it must end the wait neither as
// an expiry nor as a Stop.
class SpuriousConditionVariable {
public:
    template <typename Lock, typename Clock, typename Duration>
    std::cv_status wait_until(Lock& lock, const std::chrono::time_point<Clock, Duration>& deadline) {
        // Odd calls return at once without a timeout and even ones really wait: the first makes
        // m_waits 1 and is spurious, the second makes it 2 and waits until the deadline. The plain
        // counter relies on the caller holding its lock.
        if (++m_waits % 2 == 1) {
            return std::cv_status::no_timeout;
        }
        return m_condition.wait_until(lock, deadline);
    }
    template <typename Lock>
    void wait(Lock& lock) {
        m_condition.wait(lock);
    }
    void notify_all() { m_condition.notify_all(); }

private:
    // The _any kind accepts whatever lock type the timer passes in.
    std::condition_variable_any m_condition;
    unsigned m_waits = 0;
};

TEST(OneShotTimers, SpuriousWakeUpIsNeitherStopNorExpiry) {
    pnc::pnc_common::OneShotTimer<std::mutex, SpuriousConditionVariable> timer;
    std::atomic<int> callbacks{0};
    const auto begin = std::chrono::steady_clock::now();
    timer.Start(20ms, [&] { ++callbacks; });
    // Taking the first, spurious return for an expiry would run the callback before 20 ms; taking
    // it for a Stop would leave the count at 0.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 20ms);
    EXPECT_EQ(callbacks, 1);

    timer.Arm();
    BoundedThread waiter([&] { timer.Start(kNever, [&] { ++callbacks; }); });
    timer.Stop();
    waiter.Join();
    EXPECT_EQ(callbacks, 1);
}

TEST(CyclicTimerTest, RunsEveryPeriodUntilStoppedAndNeverAgain) {
    CyclicTimer timer;
    std::atomic<int> callbacks{0};
    BoundedThread cycler([&] { timer.Start(1ms, [&] { ++callbacks; }); });
    // Three callbacks show that the period repeats and that Start is well under way before Stop is
    // called.
    ASSERT_TRUE(Eventually([&] { return callbacks >= 3; }));
    timer.Stop();
    const int afterStop = callbacks;
    cycler.Join();
    EXPECT_EQ(callbacks, afterStop);

    // A second Start on the stopped timer must return by itself without a callback; nothing here
    // stops it again.
    BoundedThread again([&] { timer.Start(1ms, [&] { ++callbacks; }); });
    again.Join();
    EXPECT_EQ(callbacks, afterStop);
}

TEST(CyclicTimerTest, StopBeforeStartIsNeverLost) {
    for (int round = 0; round < kRaceRounds; ++round) {
        // A new timer for each round, since Stop is final: a reused one would test the race in the
        // first round only.
        CyclicTimer timer;
        BoundedThread cycler([&] { timer.Start(kNever, [] { ADD_FAILURE() << "callback after Stop"; }); });
        timer.Stop();
        cycler.Join();
    }
}

TEST(CyclicTimerTest, DestroyingARunningTimerEndsItsStart) {
    auto timer = std::make_unique<CyclicTimer>();
    // The thread goes through a raw pointer because the unique_ptr itself is changed by reset on
    // another thread.
    auto* running = timer.get();
    std::atomic<int> callbacks{0};
    BoundedThread cycler([&] { running->Start(1ms, [&] { ++callbacks; }); });
    // Start must have been entered before the timer is destroyed; a callback is the proof of that.
    ASSERT_TRUE(Eventually([&] { return callbacks >= 1; }));
    // Nobody calls Stop here, so the destructor has to end the running Start itself.
    BoundedThread destroyer([&] { timer.reset(); });
    destroyer.Join();
    cycler.Join();
}

TEST(VariableCyclicTimerTest, StartsOnTheSecondIntervalAndStoresUnknownTypes) {
    // The first interval is 10000 ms and the second 120000 ms; the timer begins on the second.
    VariableCyclicTimer timer(10000ms, 120000ms);
    EXPECT_EQ(timer.GetIntervalType(), IntervalType::E_VCT_SecondInterval);
    EXPECT_EQ(timer.GetIntervalValue(), 120000ms);

    timer.SwitchInterval(IntervalType::E_VCT_SecondInterval);
    EXPECT_EQ(timer.GetIntervalValue(), 120000ms);

    // A type that is neither interval is stored as given, but the value in use stays at 120000 ms.
    timer.SwitchInterval(static_cast<IntervalType>(7));
    EXPECT_EQ(static_cast<int>(timer.GetIntervalType()), 7);
    EXPECT_EQ(timer.GetIntervalValue(), 120000ms);

    timer.UpdateIntervalTypeAndValue(IntervalType::E_VCT_FirstInterval);
    EXPECT_EQ(timer.GetIntervalType(), IntervalType::E_VCT_FirstInterval);
    EXPECT_EQ(timer.GetIntervalValue(), 10000ms);
}

// The wait on the never-ending period ends at the switch, and the first
// callback comes one new period after it, never at the switch itself.
TEST(VariableCyclicTimerTest, SwitchWhileWaitingEndsTheWaitWithoutCallback) {
    constexpr auto kFirst = 100ms;
    VariableCyclicTimer timer(kFirst, kNever);
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> firstCallback;
    timer.Arm();
    BoundedThread cycler([&] {
        timer.Start([&] {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the first callback is kept; later ones, one per 100 ms, would hide when the new
            // period began.
            if (!firstCallback) {
                firstCallback = std::chrono::steady_clock::now();
            }
        });
    });
    std::this_thread::sleep_for(20ms);  // the timer is waiting on its second period
    // Read before the switch, so the measured gap includes the whole new period and cannot come
    // out short for a timer that waits the full 100 ms.
    const auto switched = std::chrono::steady_clock::now();
    timer.SwitchInterval(IntervalType::E_VCT_FirstInterval);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return firstCallback.has_value();
    }));
    timer.Stop();
    cycler.Join();
    // The cycler is joined, so the time can be read without the mutex. The cast drops fractions:
    // 100.9 ms counts as 100 and passes, 99.9 ms as 99 and fails.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(*firstCallback - switched).count(), kFirst.count())
        << "ms from the switch to the first callback";
}

// Stop from inside the callback ends Start; a restart keeps the interval that
// was chosen before (1 ms here; the other one would never expire in the test).
TEST(VariableCyclicTimerTest, StopFromTheCallbackAndRestartKeepsTheInterval) {
    VariableCyclicTimer timer(1ms, kNever);
    timer.SwitchInterval(IntervalType::E_VCT_FirstInterval);
    int callbacks = 0;
    for (int start = 1; start <= 3; ++start) {
        // Armed anew each round, because the callback's Stop ended the round before.
        timer.Arm();
        BoundedThread cycler([&] {
            timer.Start([&] {
                ++callbacks;
                timer.Stop();
            });
        });
        cycler.Join();
        // One callback per start, so the count goes 1, 2, 3; the join makes the plain int readable
        // here.
        EXPECT_EQ(callbacks, start);
        EXPECT_EQ(timer.GetIntervalType(), IntervalType::E_VCT_FirstInterval);
    }
}

TEST(VariableCyclicTimerTest, StopBeforeTheWaitIsNeverLostButIdleStopIsForgotten) {
    VariableCyclicTimer timer(1ms, kNever);
    std::atomic<int> callbacks{0};
    for (int round = 0; round < kRaceRounds; ++round) {
        // The timer is still on its second interval of an hour, so any callback in these rounds
        // would be an error.
        timer.Arm();
        BoundedThread cycler([&] { timer.Start([&] { ++callbacks; }); });
        timer.Stop();
        cycler.Join();
    }
    EXPECT_EQ(callbacks, 0);

    // This Stop comes before Arm, while no Start is running, and must not cancel the Start below.
    // The switch to 1 ms then lets a callback arrive soon.
    timer.Stop();
    timer.SwitchInterval(IntervalType::E_VCT_FirstInterval);
    timer.Arm();
    BoundedThread cycler([&] { timer.Start([&] { ++callbacks; }); });
    ASSERT_TRUE(Eventually([&] { return callbacks >= 1; }));
    timer.Stop();
    const int afterStop = callbacks;
    cycler.Join();
    EXPECT_EQ(callbacks, afterStop);
}

TEST(VariableCyclicTimerTest, DestroyingARunningTimerEndsItsStart) {
    // Both intervals are 1 ms, so the callback comes quickly whichever one is in use.
    auto timer = std::make_unique<VariableCyclicTimer>(1ms, 1ms);
    auto* running = timer.get();
    std::atomic<int> callbacks{0};
    running->Arm();
    BoundedThread cycler([&] { running->Start([&] { ++callbacks; }); });
    ASSERT_TRUE(Eventually([&] { return callbacks >= 1; }));
    BoundedThread destroyer([&] { timer.reset(); });
    destroyer.Join();
    cycler.Join();
}

}  // namespace
