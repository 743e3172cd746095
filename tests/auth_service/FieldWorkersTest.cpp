/*
 * Checks the limits and the stop of the worker pool that runs field work. A pool takes a number of
 * threads and a queue length, and Submit tells whether it accepted the work. The tests hold work
 * at a gate to fill the pool to a known state, then open it and count what ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "auth_service/CFieldWorkers.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/ThreadCount.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_service::pnc_auth::CFieldWorkers;
using pnc::test::Eventually;
using pnc::test::ThreadsOfThisProcess;
using pnc::test::ThreadsSettleAtMost;

// A gate the work waits at until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Gives up after ten seconds and lets the work go on, so a gate left closed cannot hang a
        // worker for good.
        m_changed.wait_for(lock, 10s, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(FieldWorkers, ThreadsAreCappedTheQueueIsBoundedAndEveryAcceptedWorkRunsOnce) {
    const std::size_t before = ThreadsOfThisProcess();
    Gate gate;
    std::atomic<int> ran{0};
    std::atomic<int> atOnce{0};
    std::atomic<int> mostAtOnce{0};
    // Declared after the gate and counters that the work refers to, so it is destroyed before
    // them.
    CFieldWorkers workers(4, 6);
    int accepted = 0;
    for (int i = 0; i < 20; ++i) {
        // With the gate shut nothing finishes: of 20 pieces 4 go to threads, 6 to the queue and 10
        // are refused.
        accepted += workers.Submit([&] {
            const int now = ++atOnce;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            gate.Pass();
            ++ran;
            --atOnce;
        })
                        ? 1
                        : 0;
    }
    EXPECT_EQ(accepted, 4 + 6);
    EXPECT_LE(ThreadsOfThisProcess(), before + 4);
    gate.Open();
    EXPECT_TRUE(Eventually([&] { return ran == accepted; }, 10s));
    EXPECT_EQ(mostAtOnce, 1) << "the work runs one at a time under the field lock";
    // Finished threads are joined at the next Submit: one after another, 50 pieces of work leave at most the
    // last thread and one still finishing (and joined ones until the kernel has ended them).
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(workers.Submit([&] { ++ran; }));
        // Waiting for each piece before the next submit gives its thread the chance to finish and
        // be joined.
        ASSERT_TRUE(Eventually([&] { return ran == accepted + i; }, 10s));
    }
    EXPECT_TRUE(ThreadsSettleAtMost(before + 2));
}

TEST(FieldWorkers, StopFinishesTheRunningWorkAndDropsTheRest) {
    Gate started;
    Gate release;
    std::atomic<int> ran{0};
    CFieldWorkers workers(3, 5);
    ASSERT_TRUE(workers.Submit([&] {
        started.Open();
        release.Pass();
        ++ran;
    }));
    // The first work must be running before the stop, or it could be dropped with the others.
    started.Pass();
    // One running and six more make seven, within the 3 + 5 the pool takes, so none is refused.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(workers.Submit([&] { ++ran; }));
    }
    pnc::test::BoundedThread stopper([&] { workers.Stop(); });
    // Gives Stop time to begin; released earlier, the first work could finish and let queued work
    // run, and the count would pass 1.
    std::this_thread::sleep_for(50ms);
    release.Open();
    stopper.Join(5s);
    EXPECT_EQ(ran, 1) << "work that had not begun was dropped";
    EXPECT_TRUE(workers.Submit([&] { ++ran; })) << "the workers take work again after a stop";
    EXPECT_TRUE(Eventually([&] { return ran == 2; }, 10s));
}

}  // namespace
