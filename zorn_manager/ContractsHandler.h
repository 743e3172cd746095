#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/log/Logger.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "zorn_manager/ContractHandlerInterface.h"
#include "zorn_manager/FailedElements.h"
#include "zorn_manager/PendingCreation.h"

namespace pnc::pnc_zorn::resource_handlers {

// The pncContracts resource: one element per contract slot, named by its
// memory index. A client creates one with the "cdn" reference of an uploaded
// installation response, which the manager installs into that slot; setting
// "deleteContract" revokes it. The contracts already installed are added
// once authentic time is available.
//
// Creations are matched to their references by PendingCreation. Every element
// of the resource, created or added here, admits a client's change only as
// "deleteContract" from "present" or "failedDeletionContr", so an element never
// shows a state the token does not hold. Once a creation has changed the
// token's slot, the older elements of that slot that still claim a contract or
// are being deleted are removed: their deletion would revoke the new one. Of the elements of failed
// creations only the newest few stay (FailedElements).
//
// The installation and the deletion of one slot run one at a time, and a
// deletion removes only the contract that its element stands for: when the
// slot holds another one by then (an installation came first, even of the
// same contract), only the element goes.
//
// Callbacks hold the handler weakly (the manager and the resource hold it).
// Besides the slot locks no lock of its own: the flags are atomic,
// everything else is set on the main thread before the servers serve.
class ContractsHandler : public ContractHandlerInterface,
                         public pnc::pnc_service::authentictime_monitor::AuthentictimeMonitorObserverIntf,
                         public std::enable_shared_from_this<ContractsHandler> {
public:
    using PncContractObject = ZornServer::PncContractObject;

    ContractsHandler();
    ~ContractsHandler() override;

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> manager) override;
    void SetContractsRef(std::shared_ptr<ZornServer::PncContracts> contracts) override;
    void SetCchManagerHandler(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) override;
    // Installs the callbacks, then adds the installed contracts when authentic
    // time is available.
    void Init() override;
    void SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) override;
    void SetPncStateMachine(std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) override;
    // The first availability of authentic time adds the installed contracts,
    // unless Init did.
    void AuthentictimeMonitorUpdate(pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType event) override;

    // A creation passes when its "contractCertificateRef" names an object of the store.
    bool Contracts_POSTPreAddCallback(const std::shared_ptr<zorn::BaseXObject>& element);
    // A change passes only as "deleteContract" from "present" or "failedDeletionContr".
    bool Contracts_POSTPreUpdateCallback(const ara::rest::ogm::Object& request,
                                         const std::shared_ptr<PncContractObject>& element);
    // A memory index is exactly one digit.
    static bool ValidateContractId(const std::shared_ptr<PncContractObject>& element);
    // Whether an element in the state claims that its slot holds its
    // contract; the others tell the outcome of a client's request.
    static bool ClaimsAContract(const std::string& state);
    void AddPreExistingContractsToServer();
    void ShowInstalledContracts() override;

private:
    void SetPreCallbacks();
    void SetPostCallbacks();
    void PostAdd(const std::shared_ptr<zorn::BaseXObject>& element);
    void PostUpdate(const std::shared_ptr<zorn::BaseXObject>& element);
    void InstallContract(const std::shared_ptr<PncContractObject>& contract, const std::string& reference,
                         const std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR>& manager);
    void InstallTransitionCheck(const std::shared_ptr<PncContractObject>& contract);
    // Adds the element of the slot's contract, as at start.
    void AddContractElement(std::uint8_t slot, const std::string& emaid);
    void RemoveReplacedElements(const std::shared_ptr<PncContractObject>& contract);
    void VerifyAuthenticTimeValidity();
    void SendEvent(pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf::ESMPncExternalEvent event,
                   const char* line) const;
    // The EMAID of the slot in the store's view; empty when it holds no contract.
    std::string SlotEmaid(std::uint8_t slot) const;
    // Whether the slot holds a contract other than the element's: an
    // installation replaced the element (RemoveReplacedElements), or the slot
    // shows another EMAID or, for a renewal of the same one, another validity
    // period.
    bool HoldsAnotherContract(std::uint8_t slot, const PncContractObject& contract) const;
    // The reference object that replaces the client's text in the element.
    std::shared_ptr<PncContractObject> ConvertStringToJsonAfterPostFromClient(const std::string& reference,
                                                                              const ara::rest::Uuid& uuid,
                                                                              const std::string& field) const;

    std::atomic<bool> m_addedOnAvailability{false};
    std::atomic<bool> m_authenticTime{false};
    ara::log::Logger& m_logger;
    std::shared_ptr<ZornServer::PncContracts> m_contracts;
    // Held weakly: the manager holds this handler.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> m_manager;
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> m_cch_mng;
    std::shared_ptr<zorn::server::cdn::Certificates> m_cdnCertificates;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_stateMachine;
    PendingCreation m_pending;
    FailedElements m_failedElements;
    std::array<std::mutex, 10> m_slotLocks;
};

}  // namespace pnc::pnc_zorn::resource_handlers
