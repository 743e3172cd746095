/*
 * Admits one line per window by timing each call against the last admitted one, with the time and
 * the count of refusals guarded by one mutex.
 */
#include "platform/log/LogThrottle.h"

namespace ara::log {

LogThrottle::LogThrottle(std::chrono::milliseconds window) : m_window(window) {}

std::optional<std::size_t> LogThrottle::Admit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    if (m_lastWritten && now - *m_lastWritten < m_window) {
        ++m_heldBack;
        return std::nullopt;
    }
    // Refused calls leave this time alone, so a steady flood cannot stretch the window.
    m_lastWritten = now;
    const std::size_t heldBack = m_heldBack;
    m_heldBack = 0;
    return heldBack;
}

std::string LogThrottle::HeldBackNote(std::size_t heldBack) {
    return heldBack > 0 ? " (" + std::to_string(heldBack) + " more before it)" : std::string();
}

}  // namespace ara::log
