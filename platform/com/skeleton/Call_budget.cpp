#include "platform/com/skeleton/Call_budget.h"

namespace rin::com::someip {

Call_budget::Call_budget(std::size_t maxCalls, std::size_t maxBytes) : m_maxCalls(maxCalls), m_maxBytes(maxBytes) {}

Call_budget::Share Call_budget::Take(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_calls >= m_maxCalls || bytes > m_maxBytes - m_bytes) {
            return nullptr;
        }
        ++m_calls;
        m_bytes += bytes;
    }
    // The share holds the budget, so a call that outlives its skeleton still gives back safely.
    return Share(static_cast<void*>(this), [budget = shared_from_this(), bytes](void*) { budget->GiveBack(bytes); });
}

void Call_budget::GiveBack(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_calls;
    m_bytes -= bytes;
}

}  // namespace rin::com::someip
