#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorn {
class BaseXObject;
}

namespace zorn::detail {

// The queue of one event stream (one subscriber of a resource, an element or
// the server's service list).
class EventSubscriber {
public:
    struct Event {
        // "add", "update" or "delete".
        std::string type;
        std::weak_ptr<BaseXObject> object;
        std::string uri;
        std::string id;
    };
    // A subscriber this far behind is closed rather than queue without bound.
    static constexpr std::size_t kMaxPending = 1024;

    explicit EventSubscriber(std::string path) : m_path(std::move(path)) {}

    // The path of the subscribed object.
    const std::string& GetPath() const { return m_path; }
    // Queues the event; one already queued for the same object and type stands
    // for both, since the object is serialised when it is sent.
    void Push(Event event);
    // Waits up to `timeout` for events and takes them all; empty after the
    // timeout or once closed.
    std::vector<Event> Take(std::chrono::milliseconds timeout);
    void Close();
    bool IsClosed() const;

private:
    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Event> m_pending;
    bool m_closed = false;
};

}  // namespace zorn::detail
