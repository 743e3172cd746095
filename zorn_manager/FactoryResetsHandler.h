#pragma once

#include <memory>

#include "platform/log/Logger.h"
#include "platform/zorn/format/DateTime.h"
#include "zorn_manager/FactoryResetHandlerInterface.h"

namespace pnc::pnc_zorn::resource_handlers {

// Serves the feature's reset element ("PlugAndChargeCertificateAdministration",
// category "eCharging"). "isFactoryDefault" says whether no contract and no
// vehicle data are installed; "lastReset" when the last reset reached that
// state. A client's update with "isFactoryDefault" true revokes all contracts
// and vehicle data, takes the contract elements of revoked slots off the
// server, marks the vehicle element "notAvailable" once no vehicle data is
// left (the vehicle certificate road then starts as at a first start), and
// records the reset time (UTC) when the factory state is reached. When a
// reset's record that the store kept is carried out later by another change,
// the same steps bring the elements in line with what it removed.
//
// The callback it installs on the element holds it weakly, since the element
// lives in a resource that it holds.
class FactoryResetsHandler : public FactoryResetHandlerInterface,
                             public std::enable_shared_from_this<FactoryResetsHandler> {
public:
    FactoryResetsHandler();
    ~FactoryResetsHandler() override;

    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_FRH> manager) override;
    void SetZornRefs(std::shared_ptr<ZornServer::Resets> resets) override;
    void SetIsFactoryDefault(bool isFactoryDefault) override;
    void SetCCHInterface(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) override;
    void SetPersistence(
        std::shared_ptr<pnc::pnc_service::pnc_service_persistence::PersistenceIntf_FRH> persistence) override;
    void Init() override;
    void FollowLeftoverRemovals(const LeftoverRemovals& removals) override;

private:
    // The first element of the resource, made and added when there is none;
    // empty without the resource.
    std::shared_ptr<ZornServer::ResetObject> getResetObject();
    void SetPreUpdateCallback(const std::shared_ptr<ZornServer::ResetObject>& reset);
    void FactRes_POSTPHandler(const ara::rest::ogm::Object& request);
    void CheckCertAndVehicleData(const std::shared_ptr<ZornServer::ResetObject>& reset);
    // "lastReset" as the store keeps it, or as a reset that stands under its
    // record stores it once it is completed; none without either.
    void ShowStoredLastReset(ZornServer::ResetObject& reset);
    void SetLastReset(zorn::format::DateTime& time);
    // Takes the elements of slots without a contract off the server, all but
    // `kept`; with `outcomesStay` only those that claim a contract, so that
    // the outcome of a client's request stays shown as when it was answered.
    void RemoveRevokedContracts(ZornServer& server, const zorn::BaseXObject* kept, bool outcomesStay);
    // Without vehicle data the element shows no certificate; with
    // `restartRoad` it shows "notAvailable" and the road starts as at a first start.
    void MarkVehicleCertificateNotAvailable(ZornServer& server, bool restartRoad);
    std::shared_ptr<ZornServer> Server() const;

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::PersistenceIntf_FRH> m_persistence;
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> m_cch_mng;
    std::shared_ptr<ZornServer::Resets> m_resets;
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_FRH> m_manager;
};

}  // namespace pnc::pnc_zorn::resource_handlers
