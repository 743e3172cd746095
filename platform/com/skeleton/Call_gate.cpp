/*
 * Counts the calls inside under one mutex and compares their tickets with an offer number that
 * EndOffer raises.
 */
#include "platform/com/skeleton/Call_gate.h"

namespace rin::com::someip {
namespace {

thread_local Call_gate* t_current = nullptr;

}  // namespace

std::uint64_t Call_gate::Ticket() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_offer;
}

bool Call_gate::Enter(std::uint64_t ticket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ticket != m_offer) {
        return false;
    }
    ++m_inside;
    t_current = this;
    return true;
}

void Call_gate::Leave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    t_current = nullptr;
    --m_inside;
    m_left.notify_all();
}

void Call_gate::EndOffer() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_offer;
    // A call that ends its own offer would wait for itself forever, so its entry is expected to
    // remain.
    const std::size_t own = t_current == this ? 1 : 0;
    m_left.wait(lock, [this, own] { return m_inside == own; });
}

}  // namespace rin::com::someip
