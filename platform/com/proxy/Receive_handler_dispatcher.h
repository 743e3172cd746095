#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rin::com::someip {

// Runs an event's receive handler on the worker threads after samples came:
// one run at a time, and samples that come during a run lead to one more run.
class Receive_handler_dispatcher {
public:
    Receive_handler_dispatcher();
    // Shuts down.
    ~Receive_handler_dispatcher();
    Receive_handler_dispatcher(const Receive_handler_dispatcher&) = delete;
    Receive_handler_dispatcher& operator=(const Receive_handler_dispatcher&) = delete;

    // Once this returned, the previous handler runs no more: a run of it in progress is waited for, unless
    // this is called from it.
    void SetHandler(std::function<void()> handler);
    // Samples came: schedule a run of the handler, if there is one.
    void Notify();
    // No run starts afterwards; a run in progress is waited for, unless this is called from it.
    void Shutdown();

private:
    // Shared with the scheduled runs, which may outlive the dispatcher when it is destroyed from its own handler.
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        std::function<void()> handler;
        bool running = false;
        bool again = false;
        bool shut = false;
        std::thread::id runner;
        // Each handler set gets the next version; the version of the handler in a call, 0 between calls.
        std::uint64_t version = 0;
        std::uint64_t calling = 0;
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

}  // namespace rin::com::someip
