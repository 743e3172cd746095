/*
 * Feeds tasks from one queue to worker threads that are created on demand and kept until
 * destruction. Submit queues a task and may add a thread; each thread loops in Work, waits for a
 * task or the stop flag, and runs the task without holding the lock. One mutex guards the queue,
 * the idle count and the stop flag.
 */
#include "platform/com/runtime/Thread_pool.h"

#include <string>
#include <system_error>

#include "platform/com/Com_log.h"
#include "platform/exec/ThreadName.h"

namespace rin::com::someip {

Thread_pool::Thread_pool(std::size_t maxThreads) : m_maxThreads(maxThreads) {}

Thread_pool::~Thread_pool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
    }
    m_taskAdded.notify_all();
    for (auto& thread : m_threads) {
        thread.join();
    }
}

void Thread_pool::Submit(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    // Compared with the whole queue, because a notified worker counts as idle until it wakes. With
    // one idle worker and two queued tasks, 1 < 2 adds a thread.
    if (m_idle < m_tasks.size() && m_threads.size() < m_maxThreads) {
        try {
            m_threads.emplace_back([this] {
                pnc::platform::NameThisThread("pnc-someip-work");
                Work();
            });
        } catch (const std::system_error& error) {
            // The task waits for a worker that is there or a later one.
            if (const auto heldBack = m_startFailures.Admit()) {
                ComLog().LogError() << "Thread_pool: no worker thread could start: " << error.what() << " ("
                                    << m_threads.size() << " running"
                                    << (*heldBack > 0 ? ", " + std::to_string(*heldBack) + " more failed before" : "")
                                    << ")";
            }
        }
    }
    m_taskAdded.notify_one();
}

void Thread_pool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        ++m_idle;
        m_taskAdded.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        if (m_stopping) {
            return;
        }
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& error) {
            ComLog().LogError() << "Thread_pool: a task ended with an exception: " << error.what();
        } catch (...) {
            ComLog().LogError() << "Thread_pool: a task ended with an unknown exception";
        }
        // Destroys what the task captured while the mutex is free; a destructor that called Submit
        // under the lock would deadlock.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace rin::com::someip
