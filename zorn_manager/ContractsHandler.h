#pragma once

#include <memory>

#include "platform/log/Logger.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "zorn_manager/ContractHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncContracts resource: installs the contracts that clients post and revokes them on request.
// Not part of this build yet: it keeps what it is handed, and every other
// operation only logs that it is missing.
class ContractsHandler : public ContractHandlerInterface,
                         public pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf {
public:
    ContractsHandler();

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> manager) override;
    void SetContractsRef(std::shared_ptr<ZornServer::PncContracts> contracts) override;
    void SetCchManagerHandler(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) override;
    void Init() override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetPncStateMachine(std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    void AuthentictimeMonitorUpdate(pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType event) override;

private:
    void LogMissing(const char* operation) const;

    ara::log::Logger& m_logger;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> m_manager;
    std::shared_ptr<ZornServer::PncContracts> m_contracts;
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> m_cch_mng;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
};

}  // namespace pnc::pnc_zorn::resource_handlers
