/*
 * Puts the unknown root reporter behind the manager's handler interface. The setters store what
 * the reporter will need, Init builds the reporter from it, and report_unknown_root_cert and Stop
 * hand their calls on to it. SetManager and SetDiagRef therefore have to come before Init. Until
 * Init has succeeded, a report is answered as not stored and Stop does nothing.
 */
#include "zorn_manager/UnknownRootcaHandler.h"

#include "platform/log/Logging.h"
#include "zorn_manager/CertificatesResource.h"

namespace pnc::pnc_zorn::resource_handlers {

using pnc::pnc_service::ucr::CertificatesResource;
using pnc::pnc_service::ucr::UnknownRootCaCertReporter;

UnknownRootcaHandler::UnknownRootcaHandler(std::chrono::milliseconds pendingTimeout,
                                           std::chrono::milliseconds idleTime)
    : m_logger(ara::log::CreateLogger("UHND", "Plug and charge Contracts handler")),
      m_pending_timeout(pendingTimeout),
      m_idle_time(idleTime) {}

void UnknownRootcaHandler::SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) {
    m_diagnostics = std::move(diagnostics);
}

void UnknownRootcaHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager) {
    m_manager = manager;
}

void UnknownRootcaHandler::SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates> unknownRootCa) {
    m_unknownRootCa = std::move(unknownRootCa);
}

void UnknownRootcaHandler::Init() {
    const auto manager = m_manager.lock();
    const auto server = manager ? manager->GetZornServer() : nullptr;
    if (!server || !m_diagnostics) {
        m_logger.LogError() << "Failed to make UnknownRootCACertReporter";
        return;
    }
    m_logger.LogInfo() << "Initialize UnknownRootCACertReporter";
    std::string baseUri;
    manager->GetCDNAbsolutePath(baseUri);
    // The reporter takes the diagnostics by plain reference while m_diagnostics owns the object,
    // so SetDiagRef must not replace it as long as this reporter lives. The manager goes in as a
    // shared pointer, locked at the top of this method.
    m_reporter = std::make_unique<UnknownRootCaCertReporter>(
        std::make_unique<CertificatesResource>(*server, manager, m_logger), *m_diagnostics, m_logger, baseUri,
        m_pending_timeout, m_idle_time);
}

pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME UnknownRootcaHandler::report_unknown_root_cert(
    pnc::pnc_service::ucr::CertificateData& data) {
    if (!m_reporter) {
        m_logger.LogError() << "UnknownRootCaCertReporter null ptr";
        return pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_NotStored;
    }
    m_logger.LogInfo() << "START: UCR Reporting";
    const auto reported = m_reporter->report(data);
    m_logger.LogInfo() << "END: UCR Reporting";
    return reported;
}

void UnknownRootcaHandler::Stop() {
    if (m_reporter) {
        // Stopped but not reset, so that a later report still finds a reporter and gets its answer
        // from there.
        m_reporter->stop();
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
