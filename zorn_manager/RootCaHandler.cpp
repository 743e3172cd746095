#include "zorn_manager/RootCaHandler.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::resource_handlers {

RootCaHandler::RootCaHandler() : m_logger(ara::log::CreateLogger("RHND", "Plug and charge RootCA handler")) {}

void RootCaHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> manager) { m_manager = manager; }

void RootCaHandler::SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers> rootCaContainers) {
    m_rootCaContainers = std::move(rootCaContainers);
}

void RootCaHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    m_cdnCertificates = std::move(certificates);
}

void RootCaHandler::SetPncStateMachine(
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) {
    m_stateMachine = std::move(stateMachine);
}

void RootCaHandler::Init() { LogMissing("Init"); }

void RootCaHandler::LogMissing(const char* operation) const {
    m_logger.LogInfo() << "RootCaHandler::" << operation << " not part of this build";
}

}  // namespace pnc::pnc_zorn::resource_handlers
