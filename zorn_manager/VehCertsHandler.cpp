#include "zorn_manager/VehCertsHandler.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::resource_handlers {

VehCertsHandler::VehCertsHandler()
    : m_logger(ara::log::CreateLogger("VHND", "Plug and charge Vehicle Certificate handler")) {}

void VehCertsHandler::SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) {
    m_diagnostics = std::move(diagnostics);
}

void VehCertsHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> manager) {
    m_manager = manager;
}

void VehCertsHandler::SetPNCStateMachineRef(
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) {
    m_stateMachine = std::move(stateMachine);
}

void VehCertsHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    m_cdnCertificates = std::move(certificates);
}

void VehCertsHandler::SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates> vehicleCertificates) {
    m_vehicleCertificates = std::move(vehicleCertificates);
}

void VehCertsHandler::Update() { LogMissing("Update"); }

void VehCertsHandler::Init() { LogMissing("Init"); }

void VehCertsHandler::UpdatePNCVehCertifState(std::string& /*state*/) { LogMissing("UpdatePNCVehCertifState"); }

void VehCertsHandler::UpdatePNCVehCertifSigningRequestRef(std::string& /*reference*/) {
    LogMissing("UpdatePNCVehCertifSigningRequestRef");
}

void VehCertsHandler::AuthentictimeMonitorUpdate(
    pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType /*event*/) {
    LogMissing("AuthentictimeMonitorUpdate");
}

void VehCertsHandler::LogMissing(const char* operation) const {
    m_logger.LogInfo() << "VehCertsHandler::" << operation << " not part of this build";
}

}  // namespace pnc::pnc_zorn::resource_handlers
