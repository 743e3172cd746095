#pragma once

#include <memory>
#include <string>

#include "diagnostics/DiagInterface.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "zorn_manager/ZornMngrIntf_VEH.h"
#include "zorn_model/ZornServer.h"

namespace zorn::server::cdn {
class Certificates;
}

namespace pnc::pnc_zorn::resource_handlers {

// The pncVehicleCertificates resource: the vehicle certificate from its request to its renewal.
class VehCertsHandlerInterface {
public:
    virtual ~VehCertsHandlerInterface() = default;

    virtual void SetDiagRef(std::shared_ptr<pnc::diag::DiagInterface> diagnostics) = 0;
    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_VEH> manager) = 0;
    virtual void SetPNCStateMachineRef(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) = 0;
    virtual void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) = 0;
    virtual void SetVehicleCertsRef(std::shared_ptr<ZornServer::PncVehicleCertificates> vehicleCertificates) = 0;
    // The daily validity check.
    virtual void Update() = 0;
    virtual void Init() = 0;
    // A state change of the system's side.
    virtual void UpdatePNCVehCertifState(std::string& state) = 0;
    // Publishes the reference of a new CSR container.
    virtual void UpdatePNCVehCertifSigningRequestRef(std::string& reference) = 0;
    // Ends the handler's timers (the manager's Stop); nothing starts afterwards.
    virtual void Stop() = 0;
    // The factory reset has removed the vehicle data: back to a first start
    // without them (timers stopped, status, stored CSR container and the
    // element's references gone), and with authentic time the request starts
    // again.
    virtual void FactoryReset() = 0;
    // The token holds the certificate of an installation that was carried out
    // after its answer (a standing change): the element shows its dates and
    // serial number, as after an installation carried out at once.
    virtual void ShowInstalledCertificate() = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
