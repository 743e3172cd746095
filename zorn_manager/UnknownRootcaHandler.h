#pragma once

#include <memory>

#include "platform/log/Logger.h"
#include "zorn_manager/UnknownRootcaHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The unknownRootCaCertificates resource: publishes and reports the root CA certificates that charge points present and
// no installed root validates. Not part of this build yet: it keeps what it is handed, and every other operation only
// logs that it is missing.
class UnknownRootcaHandler : public UnknownRootcaHandlerInterface {
public:
    UnknownRootcaHandler();

    void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) override;
    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager) override;
    void SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates> unknownRootCa) override;
    void Init() override;

private:
    void LogMissing(const char* operation) const;

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc::diag::DiagInterface> m_diagnostics;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> m_manager;
    std::shared_ptr<ZornServer::UnknownRootCaCertificates> m_unknownRootCa;
};

}  // namespace pnc::pnc_zorn::resource_handlers
