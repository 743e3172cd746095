#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pnc::test_service {

// A counter that threads raise and tests wait on, never longer than a bound,
// so a hang fails the test instead of blocking it.
class Latch {
public:
    static constexpr std::chrono::seconds kBound{10};

    void Raise() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // True once the count has reached `count`; false after the bound (or a shorter `limit`, for retries).
    bool WaitFor(int count = 1, std::chrono::milliseconds limit = kBound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_count >= count; });
    }
    int Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

}  // namespace pnc::test_service
