#pragma once

#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "zorn_manager/VehCertsHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncVehicleCertificates resource: the vehicle certificate from its request to its renewal.
// Not part of this build yet: it keeps what it is handed, and every other
// operation only logs that it is missing.
class VehCertsHandler : public VehCertsHandlerInterface,
                        public pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf {
public:
    VehCertsHandler();

    void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) override;
    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> manager) override;
    void SetPNCStateMachineRef(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates> vehicleCertificates) override;
    void Update() override;
    void Init() override;
    void UpdatePNCVehCertifState(std::string& state) override;
    void UpdatePNCVehCertifSigningRequestRef(std::string& reference) override;
    void AuthentictimeMonitorUpdate(pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType event) override;

private:
    void LogMissing(const char* operation) const;

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc::diag::DiagInterface> m_diagnostics;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> m_manager;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<ZornServer::PncVehicleCertificates> m_vehicleCertificates;
};

}  // namespace pnc::pnc_zorn::resource_handlers
