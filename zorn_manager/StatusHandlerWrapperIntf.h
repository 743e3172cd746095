#pragma once

#include <memory>
#include <vector>

#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::resource_handlers {

// The main server as the status handler reaches it. Without a server every
// list is empty and publishing or adding does nothing.
class StatusHandlerWrapperIntf {
public:
    virtual ~StatusHandlerWrapperIntf() = default;

    virtual std::vector<std::shared_ptr<ZornServer::SwitchControlObject>> GetSwitchControlsValues() = 0;
    virtual std::vector<std::shared_ptr<ZornServer::SwitchIndicationObject>> GetSwitchIndications() = 0;
    virtual std::vector<std::shared_ptr<ZornServer::PncStatusObject>> GetPncStatusObjects() = 0;
    // Publishes the element to its subscribers.
    virtual void UpdatePncStatusObjects(std::shared_ptr<ZornServer::PncStatusObject> status) = 0;
    virtual void AddStatusObject(std::shared_ptr<ZornServer::PncStatusObject> status) = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
