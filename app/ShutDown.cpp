/*
 * Keeps a mutex-guarded list of observers and hands each announced state to them one after
 * another, on the caller's thread.
 */
#include "app/ShutDown.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::shut_down_feature {

ShutDown::ShutDown() : m_logger(ara::log::CreateLogger("SDTA", "ComponentClient ShutDown feature")) {}

void ShutDown::registerObserver(std::shared_ptr<ObserverInterface> observer) {
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    m_observers.push_back(std::move(observer));
}

void ShutDown::removeObservers() {
    std::lock_guard<std::mutex> lock(m_observers_mutex);
    m_observers.clear();
}

void ShutDown::notifyObservers(const ara::stm::ComponentClient& client, const unsigned int& state,
                               const std::string& stateName) {
    // update() runs on a copy, without the mutex, so an observer can register or remove observers
    // from inside it without deadlocking.
    std::vector<std::shared_ptr<ObserverInterface>> observers;
    {
        std::lock_guard<std::mutex> lock(m_observers_mutex);
        observers = m_observers;
    }
    // An exception from one update() ends the loop, so later observers miss this state.
    for (const auto& observer : observers) {
        observer->update(client, state, stateName);
    }
}

}  // namespace pnc::pnc_service::shut_down_feature
