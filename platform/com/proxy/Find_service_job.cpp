/*
 * Watches which candidate service instances can be reached by holding a probe connection to each.
 * One thread loops in Run: Probe checks or renews the connections, the handler gets the reachable
 * set when it has changed, and WaitForChange sleeps until a socket stirs, a retry is due or Stop
 * writes to the eventfd. The mutex guards the stop flag and the thread object, while the probes
 * are used by the search thread alone. Dropping the pointer from Start does not end the search,
 * since the thread holds its own; Stop does.
 */
#include "platform/com/proxy/Find_service_job.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/com/Com_log.h"
#include "platform/exec/ThreadName.h"

namespace rin::com::someip {

std::shared_ptr<Find_service_job> Find_service_job::Start(std::vector<Service_deployment> candidates,
                                                          Handler handler) {
    std::shared_ptr<Find_service_job> job(new Find_service_job(std::move(candidates), std::move(handler)));
    // The thread keeps the job alive until it ends, so a Stop from inside the handler cannot pull the
    // job away under it.
    std::lock_guard<std::mutex> lock(job->m_mutex);
    // The new thread needs this mutex before it can call the handler, so m_thread is set by the
    // time a handler calls Stop.
    job->m_thread = std::thread([job] {
        pnc::platform::NameThisThread("pnc-someip-find");
        job->Run();
    });
    return job;
}

// Candidates, probes and probe times share one index.
Find_service_job::Find_service_job(std::vector<Service_deployment> candidates, Handler handler)
    : m_candidates(std::move(candidates)),
      m_probes(m_candidates.size()),
      m_probedSince(m_candidates.size()),
      m_handler(std::move(handler)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Find_service_job::~Find_service_job() {
    // Still joinable when Stop ran inside the handler. Destroying a joinable std::thread would
    // terminate the program, and a thread cannot join itself.
    if (m_thread.joinable()) {
        // Only the search's own thread can drop the last reference while it still runs.
        m_thread.detach();
    }
    ::close(m_wakeFd);
}

// Called from another thread, it returns after the search thread has ended, so no handler runs any
// more. Called from the handler, it only sets the flag, and the loop ends once the handler
// returns. A later call finds no thread to join.
void Find_service_job::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
        if (m_thread.get_id() != std::this_thread::get_id()) {
            thread = std::move(m_thread);
        }
    }
    // Joined outside the lock, because Run takes the same mutex to read the flag.
    if (thread.joinable()) {
        thread.join();
    }
}

void Find_service_job::Run() {
    auto keepAlive = shared_from_this();
    bool first = true;
    while (true) {
        const bool changed = Probe();
        std::vector<Service_handle> reachable;
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            if (m_probes[i].IsValid()) {
                reachable.emplace_back(m_candidates[i]);
            }
        }
        // The handler gets the whole reachable set in candidate order, not the difference. If only
        // B answers at first it gets {B}, and {A, B} once A appears; an empty list means the last
        // one went.
        if (changed && !(first && reachable.empty())) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping) {
                    break;
                }
            }
            try {
                m_handler(std::move(reachable));
            } catch (const std::exception& error) {
                ComLog().LogError() << "Find_service_job: the find handler threw: " << error.what();
            } catch (...) {
                ComLog().LogError() << "Find_service_job: the find handler threw an unknown exception";
            }
        }
        first = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                break;
            }
        }
        WaitForChange();
    }
    m_probes.clear();
    // Releases what the handler captured, even while a caller still holds the job.
    m_handler = nullptr;
}

bool Find_service_job::Probe() {
    bool changed = false;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        Socket& probe = m_probes[i];
        const auto now = std::chrono::steady_clock::now();
        if (probe.IsValid()) {
            char byte = 0;
            // Zero bytes means the peer closed the connection, and EAGAIN that it is open but
            // quiet. A byte that does arrive is dropped and counts as a sign of life.
            const ssize_t received = ::recv(probe.Fd(), &byte, 1, MSG_DONTWAIT);
            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                // A probe that stood for a while was ended for its silence; one ended at once, by a service
                // at its cap or going, is not made again before the retry interval, so as not to spin.
                const bool stood = now - m_probedSince[i] >= m_candidates[i].retryInterval;
                // With a retry interval of 1000 ms, a probe closed after 5000 ms is reconnected at
                // once, and success counts as no change. One closed after 200 ms stays empty until
                // a later round and is reported as gone.
                probe = stood ? Socket::Connect(m_candidates[i].endpoint) : Socket();
                changed = changed || !probe.IsValid();
                m_probedSince[i] = now;
            }
        } else {
            probe = Socket::Connect(m_candidates[i].endpoint);
            changed = changed || probe.IsValid();
            m_probedSince[i] = now;
        }
    }
    return changed;
}

void Find_service_job::WaitForChange() {
    std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}};
    bool missing = false;
    for (const auto& probe : m_probes) {
        if (probe.IsValid()) {
            fds.push_back({probe.Fd(), POLLIN | POLLRDHUP, 0});
        } else {
            missing = true;
        }
    }
    // Poll counts in milliseconds, so retryInterval must too. The first candidate's interval
    // serves for all; with no probe missing, the wait has no time limit.
    const int timeout = missing ? static_cast<int>(m_candidates.front().retryInterval.count()) : -1;
    if (::poll(fds.data(), fds.size(), timeout) > 0 && (fds[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        // Reading resets the eventfd's counter; otherwise the next poll would return at once.
        [[maybe_unused]] const auto drained = ::read(m_wakeFd, &count, sizeof count);
    }
}

}  // namespace rin::com::someip
