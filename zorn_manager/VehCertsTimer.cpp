/*
 * Runs one delayed action at a time on a worker thread. Start and Stop publish a deadline and a
 * new generation under m_mutex, and Serve sleeps until that deadline. RunIfCurrent then compares
 * the generation again under the owner's lock before it runs the action.
 */
#include "zorn_manager/VehCertsTimer.h"

#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"

namespace pnc::pnc_zorn::resource_handlers {

VehCertsTimer::VehCertsTimer(std::recursive_mutex& ownerLock, ara::log::Logger& logger, const char* name)
    : m_ownerLock(ownerLock), m_logger(logger), m_name(name), m_worker([this] { Serve(); }) {}

VehCertsTimer::~VehCertsTimer() { Shutdown(); }

void VehCertsTimer::Start(std::chrono::milliseconds period, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended) {
        return;
    }
    ++m_generation;
    m_deadline = std::chrono::steady_clock::now() + period;
    m_action = std::move(action);
    m_wake.notify_all();
}

void VehCertsTimer::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_deadline.reset();
    m_action = nullptr;
    m_wake.notify_all();
}

void VehCertsTimer::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_deadline.reset();
        m_action = nullptr;
        m_wake.notify_all();
    }
    // The check lets the destructor follow an explicit Shutdown without joining twice.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void VehCertsTimer::Serve() {
    pnc::platform::NameThisThread("pnc-vehcert-tmr");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_ended || m_deadline.has_value(); });
        if (m_ended) {
            return;
        }
        const auto generation = m_generation;
        // The result is the predicate's value: true means a Start, Stop or Shutdown came in, false
        // that the deadline passed undisturbed.
        const bool moved = m_wake.wait_until(lock, *m_deadline, [this, generation] {
            return m_ended || m_generation != generation;
        });
        if (moved) {
            continue;
        }
        const auto action = std::move(m_action);
        m_action = nullptr;
        m_deadline.reset();
        // Locks are taken owner first, then m_mutex. Keeping m_mutex here would deadlock with a
        // thread that holds the owner's lock and calls Stop.
        lock.unlock();
        RunIfCurrent(generation, action);
        lock.lock();
    }
}

void VehCertsTimer::RunIfCurrent(std::uint64_t generation, const std::function<void()>& action) {
    std::lock_guard<std::recursive_mutex> owner(m_ownerLock);
    {
        // Released before the action runs, since the action may call Start or Stop, which lock
        // this non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended || m_generation != generation) {
            return;
        }
    }
    RunCatching(m_logger, m_name, action);
}

}  // namespace pnc::pnc_zorn::resource_handlers
