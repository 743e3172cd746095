#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace rin::com::someip {

// Runs callbacks at deadlines on one thread of its own: reply timeouts and
// reconnection attempts. Callbacks must be short; they run one at a time.
class Deadline_timer {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    Deadline_timer();
    ~Deadline_timer();
    Deadline_timer(const Deadline_timer&) = delete;
    Deadline_timer& operator=(const Deadline_timer&) = delete;

    Id Schedule(Clock::time_point deadline, std::function<void()> callback);
    // False when the callback has already run or is running.
    bool Cancel(Id id);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::pair<Clock::time_point, Id>, std::function<void()>> m_pending;
    std::map<Id, Clock::time_point> m_deadlines;
    Id m_nextId = 1;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace rin::com::someip
