#pragma once

#include <memory>

#include "pnc_state/CStateMachinePnCIntf.h"
#include "zorn_manager/ZornMngrIntf_RCA.h"
#include "zorn_model/ZornServer.h"

namespace zorn::server::cdn {
class Certificates;
}

namespace pnc::pnc_zorn::resource_handlers {

// The pncRootCaCertificateContainers resource: installs the root CA containers that clients post.
class RootCaHandlerInterface {
public:
    virtual ~RootCaHandlerInterface() = default;

    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_RCA> manager) = 0;
    virtual void SetRootCaRef(std::shared_ptr<ZornServer::PncRootCaCertificateContainers> rootCaContainers) = 0;
    virtual void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) = 0;
    virtual void SetPncStateMachine(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) = 0;
    virtual void Init() = 0;
    // The token holds the container of an installation that was carried out
    // after its answer (a standing change): its element shows it, as after an
    // installation carried out at once or at start.
    virtual void ShowInstalledContainer() = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
