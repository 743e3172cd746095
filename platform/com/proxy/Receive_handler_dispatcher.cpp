/*
 * Turns bursts of sample notifications into runs of one handler on the worker threads, one after
 * the other. Notify submits a Run when none is pending and otherwise leaves a mark that makes the
 * current one go round again. Run calls the handler with the mutex released; SetHandler and
 * Shutdown wait on the shared condition variable for it to finish.
 */
#include "platform/com/proxy/Receive_handler_dispatcher.h"

#include "platform/com/Com_log.h"
#include "platform/com/runtime/Runtime.h"

namespace rin::com::someip {

Receive_handler_dispatcher::Receive_handler_dispatcher() : m_state(std::make_shared<State>()) {}

Receive_handler_dispatcher::~Receive_handler_dispatcher() { Shutdown(); }

void Receive_handler_dispatcher::SetHandler(std::function<void()> handler) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->handler = std::move(handler);
    const std::uint64_t version = ++m_state->version;
    if (m_state->runner != std::this_thread::get_id()) {
        // Run can go from the old handler to the new one without releasing the mutex, so a waiter
        // may never see calling at 0. With version 1 in a call and 2 just set, calling at 2 also
        // proves that the old handler has returned.
        m_state->idle.wait(lock, [&] { return m_state->calling == 0 || m_state->calling == version; });
    }
}

void Receive_handler_dispatcher::Notify() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->shut || !m_state->handler) {
        return;
    }
    if (m_state->running) {
        m_state->again = true;
        return;
    }
    m_state->running = true;
    Runtime::Instance().Workers().Submit([state = m_state] { Run(state); });
}

void Receive_handler_dispatcher::Shutdown() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->shut = true;
    if (m_state->running && m_state->runner == std::this_thread::get_id()) {
        return;
    }
    m_state->idle.wait(lock, [this] { return !m_state->running; });
}

void Receive_handler_dispatcher::Run(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->runner = std::this_thread::get_id();
    while (!state->shut && state->handler) {
        state->again = false;
        // The copy keeps the function alive while it runs, even when the handler replaces itself
        // through SetHandler.
        const auto handler = state->handler;
        state->calling = state->version;
        lock.unlock();
        try {
            handler();
        } catch (const std::exception& error) {
            ComLog().LogError() << "Receive_handler_dispatcher: a receive handler threw: " << error.what();
        } catch (...) {
            ComLog().LogError() << "Receive_handler_dispatcher: a receive handler threw an unknown exception";
        }
        lock.lock();
        state->calling = 0;
        state->idle.notify_all();
        if (!state->again) {
            break;
        }
    }
    // The mutex stays held from the last check of again to here, so a Notify is either seen by
    // that check or submits a new run.
    state->running = false;
    state->runner = std::thread::id();
    state->idle.notify_all();
}

}  // namespace rin::com::someip
