#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/proxy/Service_handle.h"
#include "platform/com/transport/Service_deployment.h"
#include "platform/com/transport/Socket.h"

namespace rin::com::someip {

// One service search, on a thread of its own. Discovery is static: each
// candidate endpoint of the deployment is probed with a connection of its
// own; an endpoint that accepts is there until that connection ends and a new
// one cannot be made at once (a service closes a connection that sends
// nothing after a while; one it closes sooner counts as gone). The
// handler is called on the search's thread with every endpoint reachable
// now, whenever that set changes (the first time only when it is not empty).
class Find_service_job : public std::enable_shared_from_this<Find_service_job> {
public:
    using Handler = std::function<void(std::vector<Service_handle>)>;

    // Unreachable candidates are tried again at their deployment's retry interval.
    static std::shared_ptr<Find_service_job> Start(std::vector<Service_deployment> candidates, Handler handler);
    ~Find_service_job();
    Find_service_job(const Find_service_job&) = delete;
    Find_service_job& operator=(const Find_service_job&) = delete;

    // No handler call starts after it; a call in progress is waited for, unless Stop is called from it.
    void Stop();

private:
    Find_service_job(std::vector<Service_deployment> candidates, Handler handler);
    void Run();
    // Connects the candidates that are not connected and drops those whose connection ended;
    // true when the set of reachable ones changed.
    bool Probe();
    void WaitForChange();

    std::vector<Service_deployment> m_candidates;
    std::vector<Socket> m_probes;
    // When each probe connected.
    std::vector<std::chrono::steady_clock::time_point> m_probedSince;
    Handler m_handler;
    int m_wakeFd;

    std::mutex m_mutex;
    std::thread m_thread;
    bool m_stopping = false;
};

}  // namespace rin::com::someip
