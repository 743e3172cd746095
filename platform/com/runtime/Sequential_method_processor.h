#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/com/runtime/Method_processor.h"
#include "platform/com/runtime/Thread_pool.h"

namespace rin::com::someip {

// Runs the calls of one service one at a time, in the order they arrived, on the worker threads.
class Sequential_method_processor : public Method_processor {
public:
    explicit Sequential_method_processor(Thread_pool& workers);
    void Dispatch(std::function<void()> call) override;

private:
    // Shared with the worker that drains the queue, which may outlive the processor by a moment.
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> calls;
        bool draining = false;
    };
    static void Drain(const std::shared_ptr<Queue>& queue);

    Thread_pool& m_workers;
    std::shared_ptr<Queue> m_queue;
};

}  // namespace rin::com::someip
