#pragma once

#include "platform/com/runtime/Method_processor.h"
#include "platform/com/runtime/Thread_pool.h"

namespace rin::com::someip {

// Hands each call to the worker threads as it arrives; calls of one service run in parallel.
class Parallel_method_processor : public Method_processor {
public:
    explicit Parallel_method_processor(Thread_pool& workers) : m_workers(workers) {}
    void Dispatch(std::function<void()> call) override { m_workers.Submit(std::move(call)); }

private:
    Thread_pool& m_workers;
};

}  // namespace rin::com::someip
