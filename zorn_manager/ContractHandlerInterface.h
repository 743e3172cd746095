#pragma once

#include <memory>

#include "certificate_handler/CCH_ManagerInterface.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "zorn_manager/ZornMngrIntf_CNTR.h"
#include "zorn_model/ZornServer.h"

namespace zorn::server::cdn {
class Certificates;
}

namespace pnc::pnc_zorn::resource_handlers {

// The pncContracts resource: installs the contracts that clients post and revokes them on request.
class ContractHandlerInterface {
public:
    virtual ~ContractHandlerInterface() = default;

    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> manager) = 0;
    virtual void SetContractsRef(std::shared_ptr<ZornServer::PncContracts> contracts) = 0;
    virtual void SetCchManagerHandler(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) = 0;
    virtual void Init() = 0;
    virtual void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) = 0;
    virtual void SetPncStateMachine(
        std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) = 0;
    // The elements follow the contracts the token holds after changes that
    // were carried out after their answers (standing changes): an element
    // that claims a contract its slot no longer holds goes, the slot holding
    // another one; a slot's contract without an element gets one, as at
    // start. An element of a slot that holds no contract stays: the change
    // of the slot may still stand.
    virtual void ShowInstalledContracts() = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
