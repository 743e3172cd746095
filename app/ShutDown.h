#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ObserverInterface.h"
#include "app/SubjectInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::shut_down_feature {

// Forwards the component states announced by state management to its
// observers, in registration order. Observers may be removed while a state is
// being delivered (at stop): a delivery goes to the observers registered when
// it began, each kept alive for its call.
class ShutDown : public SubjectInterface {
public:
    ShutDown();

    // The same observer may be registered twice.
    void registerObserver(std::shared_ptr<ObserverInterface> observer) override;
    void removeObservers() override;
    // Observers' exceptions reach the caller.
    void notifyObservers(const ara::stm::ComponentClient& client, const unsigned int& state,
                         const std::string& stateName) override;

private:
    std::vector<std::shared_ptr<ObserverInterface>> m_observers;
    std::mutex m_observers_mutex;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::shut_down_feature
