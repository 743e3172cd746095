#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pnc::pnc_service::pnc_auth {

// The worker threads of an asynchronous setter (signChallenges,
// reportUnknownRootCertificates). Every piece of work runs under the field
// lock, one at a time. At most `maxThreads` threads exist at once; work beyond
// them waits in a queue of `maxQueued` and is taken by the next thread that
// becomes free. Finished threads are joined and forgotten at the next
// Submit, so neither threads nor their stacks pile up while the service runs.
class CFieldWorkers {
public:
    // What a setter throws for a request that no worker can take: the request is answered with an error
    // instead of a promise that nothing keeps, so that the sender asks again.
    class Refused : public std::runtime_error {
    public:
        Refused() : std::runtime_error("the request cannot be queued, ask again") {}
    };

    static constexpr std::size_t kMaxThreads = 16;
    static constexpr std::size_t kMaxQueued = 64;

    explicit CFieldWorkers(std::size_t maxThreads = kMaxThreads, std::size_t maxQueued = kMaxQueued);
    // Stops first: a thread object that still owns a thread may not go.
    ~CFieldWorkers();
    CFieldWorkers(const CFieldWorkers&) = delete;
    CFieldWorkers& operator=(const CFieldWorkers&) = delete;

    // Hands `work` to a new thread or, when all threads are busy, to the queue. False when the queue is
    // full or no thread can be started: the work is dropped.
    bool Submit(std::function<void()> work);

    // Work that has not begun is dropped; the work that runs finishes. Returns once every thread has been
    // joined; afterwards Submit works again.
    void Stop();

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    // The body of a thread: `work`, then whatever the queue holds, each under the field lock.
    void Run(Worker& self, std::function<void()> work);
    // With m_state_mutex held.
    void ReapFinished();

    const std::size_t m_max_threads;
    const std::size_t m_max_queued;
    // The field lock.
    std::mutex m_field_mutex;
    // Guards the thread list, the queue and the running count.
    std::mutex m_state_mutex;
    std::list<Worker> m_workers;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_running = 0;
    std::atomic<bool> m_stopping{false};
};

}  // namespace pnc::pnc_service::pnc_auth
