#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zorn::detail {

// The threads of an HTTP server's connections, one connection per thread:
// `kept` threads stay for the next connections, more are started while
// needed up to `most` open connections. A connection beyond runs at once on
// the accepting thread with Refusing() true, so that it is answered and closed
// without holding anything.
class ConnectionThreads : public httplib::TaskQueue {
public:
    ConnectionThreads(std::size_t kept, std::size_t most);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // True on the accepting thread while it runs a connection beyond the cap.
    static bool Refusing();

    void enqueue(std::function<void()> connection) override;
    // Lets the open connections end and waits for their threads.
    void shutdown() override;

private:
    void Work(std::function<void()> connection, bool kept);

    const std::size_t m_kept;
    const std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_waiting;
    std::vector<std::thread> m_keptThreads;
    std::size_t m_open = 0;
    std::size_t m_idle = 0;
    std::size_t m_extraThreads = 0;
    bool m_stopping = false;
};

}  // namespace zorn::detail
