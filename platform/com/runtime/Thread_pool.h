#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log/LogThrottle.h"

namespace rin::com::someip {

// The runtime's worker threads. A thread is added whenever a task comes and
// none is idle, up to the maximum, so a handler that waits for another call
// of the process does not starve it. When no thread can start (the process
// is out of threads or memory), the task waits in the queue.
class Thread_pool {
public:
    explicit Thread_pool(std::size_t maxThreads);
    // Lets the running tasks finish, drops the queued ones and joins.
    ~Thread_pool();
    Thread_pool(const Thread_pool&) = delete;
    Thread_pool& operator=(const Thread_pool&) = delete;

    void Submit(std::function<void()> task);

private:
    void Work();

    std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_taskAdded;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    ara::log::LogThrottle m_startFailures;
};

}  // namespace rin::com::someip
