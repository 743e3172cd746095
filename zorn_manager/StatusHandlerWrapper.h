/*
 * Implements the status handler's view of the server on top of the merged server, which it asks
 * afresh in each call instead of keeping resources or elements.
 */
#pragma once

#include <memory>
#include <vector>

#include "zorn_manager/StatusHandlerWrapperIntf.h"
#include "zorn_model/MergedServerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

class StatusHandlerWrapper : public StatusHandlerWrapperIntf {
public:
    explicit StatusHandlerWrapper(std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServerInterface> mergedServer);

    std::vector<std::shared_ptr<ZornServer::SwitchControlObject>> GetSwitchControlsValues() override;
    std::vector<std::shared_ptr<ZornServer::SwitchIndicationObject>> GetSwitchIndications() override;
    std::vector<std::shared_ptr<ZornServer::PncStatusObject>> GetPncStatusObjects() override;
    void UpdatePncStatusObjects(std::shared_ptr<ZornServer::PncStatusObject> status) override;
    void AddStatusObject(std::shared_ptr<ZornServer::PncStatusObject> status) override;

private:
    // Shared ownership keeps the merged server alive as long as the wrapper. It is dereferenced
    // without a test, so the constructor needs a non-null pointer.
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServerInterface> m_mergedServer;
};

}  // namespace pnc::pnc_zorn::resource_handlers
