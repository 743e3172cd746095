#include "zorn_manager/ContractsHandler.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::resource_handlers {

ContractsHandler::ContractsHandler() : m_logger(ara::log::CreateLogger("CHND", "Plug and charge Contracts handler")) {}

void ContractsHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> manager) {
    m_manager = manager;
}

void ContractsHandler::SetContractsRef(std::shared_ptr<ZornServer::PncContracts> contracts) {
    m_contracts = std::move(contracts);
}

void ContractsHandler::SetCchManagerHandler(
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) {
    m_cch_mng = std::move(cch);
}

void ContractsHandler::Init() { LogMissing("Init"); }

void ContractsHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    m_cdnCertificates = std::move(certificates);
}

void ContractsHandler::SetPncStateMachine(
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) {
    m_stateMachine = std::move(stateMachine);
}

void ContractsHandler::AuthentictimeMonitorUpdate(
    pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType /*event*/) {
    LogMissing("AuthentictimeMonitorUpdate");
}

void ContractsHandler::LogMissing(const char* operation) const {
    m_logger.LogInfo() << "ContractsHandler::" << operation << " not part of this build";
}

}  // namespace pnc::pnc_zorn::resource_handlers
