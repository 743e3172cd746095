#pragma once

#include <memory>

#include "common/UnknownRootReportOutcome.h"
#include "diagnostics/DiagInterface.h"
#include "zorn_manager/CertificateData.h"
#include "zorn_manager/ZornMngrIntf_UNKN.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::resource_handlers {

// The unknownRootCaCertificates resource: publishes and reports the root CA certificates that charge points present and
// no installed root validates.
class UnknownRootcaHandlerInterface {
public:
    virtual ~UnknownRootcaHandlerInterface() = default;

    virtual void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) = 0;
    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_UNKN> manager) = 0;
    virtual void SetUnknownRootCaRef(std::shared_ptr<ZornServer::UnknownRootCaCertificates> unknownRootCa) = 0;
    virtual void Init() = 0;
    // What became of the report (UnknownRootCaCertReporter::report); not
    // stored when the handler has no reporter.
    virtual pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME report_unknown_root_cert(
        pnc::pnc_service::ucr::CertificateData& data) = 0;
    // Ends the follow-ups of client updates and every wait; later reports are
    // discarded.
    virtual void Stop() = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
