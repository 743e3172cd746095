/*
 * Keeps one element and its reference under a mutex, from Record until a Take for that same
 * element empties it.
 */
#include "zorn_manager/PendingCreation.h"

namespace pnc::pnc_zorn::resource_handlers {

void PendingCreation::Record(const std::shared_ptr<zorn::BaseXObject>& element, std::string reference) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_element = element;
    m_reference = std::move(reference);
}

std::optional<std::string> PendingCreation::Take(const std::shared_ptr<zorn::BaseXObject>& element) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // With nothing recorded, lock() gives null as well, which would equal a null element.
    if (!element || m_element.lock() != element) {
        return std::nullopt;
    }
    m_element.reset();
    return std::move(m_reference);
}

}  // namespace pnc::pnc_zorn::resource_handlers
