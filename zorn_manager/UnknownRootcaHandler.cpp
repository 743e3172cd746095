#include "zorn_manager/UnknownRootcaHandler.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::resource_handlers {

UnknownRootcaHandler::UnknownRootcaHandler()
    : m_logger(ara::log::CreateLogger("UHND", "Plug and charge Contracts handler")) {}

void UnknownRootcaHandler::SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) {
    m_diagnostics = std::move(diagnostics);
}

void UnknownRootcaHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager) {
    m_manager = manager;
}

void UnknownRootcaHandler::SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates> unknownRootCa) {
    m_unknownRootCa = std::move(unknownRootCa);
}

void UnknownRootcaHandler::Init() { LogMissing("Init"); }

void UnknownRootcaHandler::LogMissing(const char* operation) const {
    m_logger.LogInfo() << "UnknownRootcaHandler::" << operation << " not part of this build";
}

}  // namespace pnc::pnc_zorn::resource_handlers
