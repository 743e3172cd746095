#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/zorn/server/http/ConnectionSlot.h"

namespace zorn::detail {

// The threads of an HTTP server's connections, one connection per thread:
// `kept` threads stay for the next connections, more are started while
// needed up to `most` open connections. Each connection holds a place
// (ConnectionSlot, current on its thread); when every place is held, a new
// connection takes the place of the oldest one that is still pending, with
// none such of the one that has idled longest between requests, and waits
// while those have yet to read what came and while the connections given up
// still end: waits for the server's own work only, never for a client, so
// that how fast a loaded machine runs never decides who is refused. A
// connection beyond, with none pending or idle, runs at once on the
// accepting thread with Refusing() true, so that it is answered and closed
// without holding anything.
class ConnectionThreads {
public:
    ConnectionThreads(std::size_t kept, std::size_t most);
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // True on the accepting thread while it runs a connection beyond the cap.
    static bool Refusing();

    // Serves the connection on a thread of its own, or refuses it. Called
    // by the accepting thread only. Throws std::bad_alloc, holding no place
    // and leaving the connection unserved, when memory for its place ran
    // out.
    void Enqueue(std::function<void()> connection);
    // Lets the open connections end and waits for their threads.
    void Shutdown();

private:
    struct Connection {
        std::shared_ptr<ConnectionSlot> slot;
        std::function<void()> serve;
    };

    void Work(Connection connection, bool kept);
    // Whether a new connection gets a place: a free one, or that of a
    // pending or idle connection (GiveUpOne), once one can be given up.
    // Waits with the mutex held by `lock`.
    bool AwaitPlace(std::unique_lock<std::mutex>& lock);
    // Takes the place of the oldest pending connection that can give it up;
    // with none pending, of the one that has idled longest between requests.
    // Called with the mutex held.
    bool GiveUpOne();
    // Wakes the accepting thread to look for a place again, if it waits.
    void PlacesChanged();
    // The place of a connection that ended. Called with the mutex held.
    void Release(const std::shared_ptr<ConnectionSlot>& slot);

    const std::size_t m_kept;
    const std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_placesChanged;
    std::deque<Connection> m_waiting;
    std::vector<std::thread> m_keptThreads;
    // The open connections, oldest first; of them, those given up still end.
    std::list<std::shared_ptr<ConnectionSlot>> m_open;
    std::size_t m_givenUp = 0;
    std::size_t m_idle = 0;
    std::size_t m_extraThreads = 0;
    bool m_stopping = false;
    // Raised while the accepting thread is in AwaitPlace with every place
    // held; written with the mutex held, read without it.
    std::atomic<bool> m_awaitingPlace{false};
};

}  // namespace zorn::detail
