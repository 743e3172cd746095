/*
 * Holds a bounded queue between the threads that report changes and the one that writes the
 * stream. Push adds, Take waits and empties, and Close ends both for good: nothing resets
 * m_closed.
 */
#include "platform/zorn/server/events/EventSubscriber.h"

#include <algorithm>

#include "platform/zorn/common/detail/LibraryLogger.h"

namespace zorn::detail {

void EventSubscriber::Push(Event event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return;
        }
        // Two updates of one uri leave a single entry, while an add followed by an update leaves
        // two.
        const bool queued = std::any_of(m_pending.begin(), m_pending.end(), [&](const Event& pending) {
            return pending.type == event.type && pending.uri == event.uri;
        });
        if (queued) {
            return;
        }
        // With 1024 events pending, the next distinct one closes the stream and empties the queue;
        // the notification below then wakes Take.
        if (m_pending.size() >= kMaxPending) {
            LibraryLogger().LogWarn() << "Event stream of " << m_path << " fell behind and is closed";
            m_closed = true;
            m_pending.clear();
        } else {
            m_pending.push_back(std::move(event));
        }
    }
    m_ready.notify_all();
}

std::vector<EventSubscriber::Event> EventSubscriber::Take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before waiting too, so events pushed earlier are taken at once.
    m_ready.wait_for(lock, timeout, [this] { return m_closed || !m_pending.empty(); });
    if (m_closed) {
        return {};
    }
    std::vector<Event> events(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    return events;
}

void EventSubscriber::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_pending.clear();
    }
    m_ready.notify_all();
}

bool EventSubscriber::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

}  // namespace zorn::detail
