/*
 * Runs calls in order by letting at most one drain task per queue exist at a time. The draining
 * flag, guarded by the queue's mutex, tells Dispatch whether that task is already there.
 */
#include "platform/com/runtime/Sequential_method_processor.h"

namespace rin::com::someip {

Sequential_method_processor::Sequential_method_processor(Thread_pool& workers)
    : m_workers(workers), m_queue(std::make_shared<Queue>()) {}

void Sequential_method_processor::Dispatch(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->calls.push_back(std::move(call));
    if (!m_queue->draining) {
        m_queue->draining = true;
        m_workers.Submit([queue = m_queue] { Drain(queue); });
    }
}

void Sequential_method_processor::Drain(const std::shared_ptr<Queue>& queue) {
    while (true) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->calls.empty()) {
                // Cleared under the same lock that saw the queue empty, so a call added afterwards
                // submits a new drain task.
                queue->draining = false;
                return;
            }
            call = std::move(queue->calls.front());
            queue->calls.pop_front();
        }
        call();
    }
}

}  // namespace rin::com::someip
