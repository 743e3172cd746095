#pragma once

#include <memory>

#include "platform/log/Logger.h"
#include "zorn_manager/RootCaHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncRootCaCertificateContainers resource: installs the root CA containers that clients post.
// Not part of this build yet: it keeps what it is handed, and every other
// operation only logs that it is missing.
class RootCaHandler : public RootCaHandlerInterface {
public:
    RootCaHandler();

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> manager) override;
    void SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers> rootCaContainers) override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetPncStateMachine(std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    void Init() override;

private:
    void LogMissing(const char* operation) const;

    ara::log::Logger& m_logger;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> m_manager;
    std::shared_ptr<ZornServer::PncRootCaCertificateContainers> m_rootCaContainers;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
};

}  // namespace pnc::pnc_zorn::resource_handlers
