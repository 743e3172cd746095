/*
 * Runs submitted work on a bounded set of threads. Submit starts a thread while fewer than the
 * maximum are running and otherwise queues the work. Each thread loops in Run until the queue is
 * empty, then marks itself finished, and a later Submit or Stop joins it.
 */
#include "platform/exec/ThreadName.h"
#include "auth_service/CFieldWorkers.h"

#include <system_error>
#include <utility>

namespace pnc::pnc_service::pnc_auth {

CFieldWorkers::CFieldWorkers(std::size_t maxThreads, std::size_t maxQueued)
    : m_max_threads(maxThreads), m_max_queued(maxQueued) {}

CFieldWorkers::~CFieldWorkers() {
    Stop();
}

bool CFieldWorkers::Submit(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    ReapFinished();
    if (m_running >= m_max_threads) {
        if (m_queue.size() >= m_max_queued) {
            return false;
        }
        m_queue.push_back(std::move(work));
        return true;
    }
    // The thread keeps a reference to this element; std::list keeps it valid while others are
    // added or erased and when Stop swaps the list.
    Worker& worker = m_workers.emplace_back();
    try {
        worker.thread =
            std::thread([this, &worker, work = std::move(work)]() mutable {
                pnc::platform::NameThisThread("pnc-auth-worker");
                Run(worker, std::move(work));
            });
    } catch (const std::system_error&) {
        m_workers.pop_back();
        return false;
    }
    // A thread that ends at once cannot decrement the count too early: it needs the state mutex,
    // which is still held here.
    ++m_running;
    return true;
}

void CFieldWorkers::Stop() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_state_mutex);
        m_stopping = true;
        m_queue.clear();
        workers.swap(m_workers);
    }
    // Joined without the state mutex, because each ending thread takes it in Run.
    for (auto& worker : workers) {
        if (worker.thread.joinable()) {
            worker.thread.join();
        }
    }
    std::lock_guard<std::mutex> lock(m_state_mutex);
    m_stopping = false;
}

void CFieldWorkers::Run(Worker& self, std::function<void()> work) {
    while (true) {
        {
            std::lock_guard<std::mutex> fieldLock(m_field_mutex);
            if (!m_stopping) {
                work();
            }
        }
        std::lock_guard<std::mutex> lock(m_state_mutex);
        if (m_queue.empty() || m_stopping) {
            // The empty-queue check and the decrement share one lock, so Submit cannot queue work
            // while counting on a thread that has already decided to end.
            --m_running;
            self.finished = true;
            return;
        }
        work = std::move(m_queue.front());
        m_queue.pop_front();
    }
}

void CFieldWorkers::ReapFinished() {
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (worker->finished) {
            worker->thread.join();
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}

}  // namespace pnc::pnc_service::pnc_auth
