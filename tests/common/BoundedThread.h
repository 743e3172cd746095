#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <thread>
#include <utility>

namespace pnc::test {

// A thread for tests whose join is bounded: a hang fails the test run instead
// of blocking it. A thread still running at the limit can neither be joined nor
// safely abandoned, so the test process is aborted with a message.
class BoundedThread {
public:
    template <typename Work>
    explicit BoundedThread(Work work)
        : m_done(m_finished.get_future()),
          m_thread([this, work = std::move(work)]() mutable {
              try {
                  work();
                  m_finished.set_value();
              } catch (...) {
                  m_finished.set_exception(std::current_exception());
              }
          }) {}

    ~BoundedThread() {
        if (m_thread.joinable()) {
            Join();
        }
    }

    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // Rethrows what the work threw.
    void Join(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        if (m_done.wait_for(limit) != std::future_status::ready) {
            std::fprintf(stderr, "a test thread did not finish within %lld ms: hang\n",
                         static_cast<long long>(limit.count()));
            std::abort();
        }
        m_thread.join();
        m_done.get();
    }

    // Waits for as long as `progress` (a count of work done) keeps moving: a
    // hang is work that stalls, however long a loaded machine makes the work
    // itself. Rethrows what the work threw.
    template <typename Progress>
    void JoinWhileProgressing(Progress progress, std::chrono::milliseconds stall = std::chrono::seconds(30)) {
        for (auto seen = progress(); m_done.wait_for(stall) != std::future_status::ready;) {
            const auto now = progress();
            if (now == seen) {
                std::fprintf(stderr, "a test thread made no progress within %lld ms: hang\n",
                             static_cast<long long>(stall.count()));
                std::abort();
            }
            seen = now;
        }
        m_thread.join();
        m_done.get();
    }

private:
    std::promise<void> m_finished;
    std::future<void> m_done;
    std::thread m_thread;
};

// Polls `condition` until it holds or `limit` has passed; returns whether it held.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Polls `condition` until it holds, for as long as `progress` (a count of
// work done) keeps moving: gives up once it stood still for `stall`, so that
// work a loaded machine makes slow is awaited and work that stalls is not.
template <typename Condition, typename Progress>
bool EventuallyWhileProgressing(Condition condition, Progress progress,
                                std::chrono::milliseconds stall = std::chrono::seconds(30)) {
    for (auto seen = progress(); !Eventually(condition, stall);) {
        const auto now = progress();
        if (now == seen) {
            return false;
        }
        seen = now;
    }
    return true;
}

}  // namespace pnc::test
