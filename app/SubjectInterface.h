/*
 * An abstract subject for observers it receives as shared pointers: each notification carries the
 * client, a state number and that state's name, and removal names no single observer.
 */
#pragma once

#include <memory>
#include <string>

#include "app/ObserverInterface.h"
#include "platform/exec/ComponentClient.h"

namespace pnc::pnc_service::shut_down_feature {

class SubjectInterface {
public:
    virtual ~SubjectInterface() = default;
    virtual void registerObserver(std::shared_ptr<ObserverInterface> observer) = 0;
    virtual void removeObservers() = 0;
    virtual void notifyObservers(const ara::stm::ComponentClient& client, const unsigned int& state,
                                 const std::string& stateName) = 0;
};

}  // namespace pnc::pnc_service::shut_down_feature
