#pragma once

#include <chrono>
#include <memory>

#include "platform/log/Logger.h"
#include "zorn_manager/UnknownRootCaCertReporter.h"
#include "zorn_manager/UnknownRootcaHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The unknownRootCaCertificates resource: publishes and reports the root CA certificates that charge points present and
// no installed root validates, through the reporter that Init makes.
//
// No lock of its own: the reporter is made during the manager's initialisation, before any report can come, and
// replaced by nothing later.
class UnknownRootcaHandler : public UnknownRootcaHandlerInterface {
public:
    // The waits of the reporter: for a client's answer, and before a retry after "failed".
    explicit UnknownRootcaHandler(
        std::chrono::milliseconds pendingTimeout = pnc::pnc_service::ucr::UnknownRootCaCertReporter::kPendingTimeout,
        std::chrono::milliseconds idleTime = pnc::pnc_service::ucr::UnknownRootCaCertReporter::kIdleTime);

    void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) override;
    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager) override;
    void SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates> unknownRootCa) override;
    // Without the manager, its server or the diagnostics: an error line and no reporter.
    void Init() override;
    pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME report_unknown_root_cert(
        pnc::pnc_service::ucr::CertificateData& data) override;
    void Stop() override;

private:
    ara::log::Logger& m_logger;
    const std::chrono::milliseconds m_pending_timeout;
    const std::chrono::milliseconds m_idle_time;
    std::shared_ptr<ZornServer::UnknownRootCaCertificates> m_unknownRootCa;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> m_manager;
    std::shared_ptr<pnc::diag::DiagInterface> m_diagnostics;
    // Last, so that it goes first: its waits use the diagnostics.
    std::unique_ptr<pnc::pnc_service::ucr::UnknownRootCaCertReporter> m_reporter;
};

}  // namespace pnc::pnc_zorn::resource_handlers
