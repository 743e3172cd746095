/*
 * Keeps callbacks sorted by deadline and runs them one after another on a single thread. Schedule
 * and Cancel edit two maps that must change together under the mutex: Run takes entries from the
 * front of the sorted one, and the other gives Cancel the deadline it needs to rebuild the sorted
 * key.
 */
#include "platform/com/runtime/Deadline_timer.h"

#include "platform/com/Com_log.h"
#include "platform/exec/ThreadName.h"

namespace rin::com::someip {

Deadline_timer::Deadline_timer()
    : m_thread([this] {
          pnc::platform::NameThisThread("pnc-someip-tmr");
          Run();
      }) {}

Deadline_timer::~Deadline_timer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

Deadline_timer::Id Deadline_timer::Schedule(Clock::time_point deadline, std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Id id = m_nextId++;
    // The id makes the key unique, so callbacks with equal deadlines are all kept and run in the
    // order they were scheduled.
    m_pending.emplace(std::make_pair(deadline, id), std::move(callback));
    m_deadlines.emplace(id, deadline);
    m_changed.notify_all();
    return id;
}

bool Deadline_timer::Cancel(Id id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_deadlines.find(id);
    if (found == m_deadlines.end()) {
        return false;
    }
    m_pending.erase(std::make_pair(found->second, id));
    m_deadlines.erase(found);
    return true;
}

void Deadline_timer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_pending.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto next = m_pending.begin();
        // A copy: the entry may be cancelled while this thread waits.
        const Clock::time_point deadline = next->first.first;
        // After the wait the loop starts over, since a new entry, a cancellation or the stop flag
        // may have changed what comes first.
        if (Clock::now() < deadline) {
            m_changed.wait_until(lock, deadline);
            continue;
        }
        auto callback = std::move(next->second);
        // Both entries go before the callback runs, which is why Cancel returns false from here
        // on.
        m_deadlines.erase(next->first.second);
        m_pending.erase(next);
        // Unlocked so that the callback can itself call Schedule or Cancel.
        lock.unlock();
        try {
            callback();
        } catch (const std::exception& error) {
            ComLog().LogError() << "Deadline_timer: a callback ended with an exception: " << error.what();
        }
        callback = nullptr;
        lock.lock();
    }
}

}  // namespace rin::com::someip
