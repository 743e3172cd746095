#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/com/runtime/Deadline_timer.h"
#include "platform/com/runtime/Thread_pool.h"

namespace rin::com::someip {

class Service_finder;

// What all skeletons and proxies of the process share: the worker threads
// that run handlers, the timer of reply timeouts and retries, the service
// searches and the client ids. Made on first use and kept until the process
// ends, since skeletons may stay offered until then.
class Runtime {
public:
    static constexpr std::size_t kMaxWorkerThreads = 64;

    static Runtime& Instance();

    Thread_pool& Workers() { return m_workers; }
    Deadline_timer& Timer() { return m_timer; }
    Service_finder& Finder() { return *m_finder; }
    // Client ids of proxies: 1 to 0xFFFF, then again from 1.
    std::uint16_t NextClientId();

private:
    Runtime();

    Thread_pool m_workers;
    Deadline_timer m_timer;
    std::unique_ptr<Service_finder> m_finder;
    std::atomic<std::uint32_t> m_nextClientId{0};
};

}  // namespace rin::com::someip
