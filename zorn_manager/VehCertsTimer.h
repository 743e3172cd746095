#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/log/Logger.h"

namespace pnc::pnc_zorn::resource_handlers {

// One timer of the vehicle certificate handler, which serialises itself with
// one recursive lock: a deadline with a generation number, served by a worker
// thread that lives as long as the timer.
//
// Start and Stop are called with the owner's lock held and only move the
// deadline and the generation, so they never wait, and a Stop that comes
// before the worker has begun to wait is not lost. When the deadline passes,
// the worker takes the owner's lock and runs the action only if no Start or
// Stop came in between: a Stop from another thread thus waits for a running
// action (through the owner's lock) but never for one that still waits for
// that lock. An action may start its own timer again.
//
// Shutdown (also done by the destructor) must be called without the owner's
// lock: it ends the worker and joins it; no action runs and nothing starts
// afterwards. What an action throws is logged with the timer's name and goes
// no further.
class VehCertsTimer {
public:
    VehCertsTimer(std::recursive_mutex& ownerLock, ara::log::Logger& logger, const char* name);
    ~VehCertsTimer();
    VehCertsTimer(const VehCertsTimer&) = delete;
    VehCertsTimer& operator=(const VehCertsTimer&) = delete;

    // Replaces a pending run.
    void Start(std::chrono::milliseconds period, std::function<void()> action);
    void Stop();
    void Shutdown();

private:
    void Serve();
    void RunIfCurrent(std::uint64_t generation, const std::function<void()>& action);

    std::recursive_mutex& m_ownerLock;
    ara::log::Logger& m_logger;
    const char* const m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_generation = 0;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::function<void()> m_action;
    bool m_ended = false;
    // Last: it starts serving once everything above is built.
    std::thread m_worker;
};

}  // namespace pnc::pnc_zorn::resource_handlers
