#pragma once

#include <memory>

#include "app/PersistenceIntf_FRH.h"
#include "certificate_handler/CCH_ManagerInterface.h"
#include "zorn_manager/ZornMngrIntf_FRH.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::resource_handlers {

// The reset element of the FactoryReset service as the zorn manager sets it up
// and keeps "isFactoryDefault" up to date.
class FactoryResetHandlerInterface {
public:
    virtual ~FactoryResetHandlerInterface() = default;

    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_FRH> manager) = 0;
    virtual void SetZornRefs(std::shared_ptr<ZornServer::Resets> resets) = 0;
    virtual void SetIsFactoryDefault(bool isFactoryDefault) = 0;
    virtual void SetCCHInterface(
        std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) = 0;
    virtual void SetPersistence(
        std::shared_ptr<pnc::pnc_service::pnc_service_persistence::PersistenceIntf_FRH> persistence) = 0;
    // Prepares and publishes the reset element; failures are logged.
    virtual void Init() = 0;

    // What a leftover record of token changes removed when another change
    // carried it out (a factory reset's that the store kept).
    struct LeftoverRemovals {
        bool contracts = false;
        bool vehicleData = false;
        // The contract element of the change, which shows its own outcome.
        std::shared_ptr<zorn::BaseXObject> changingContract;
        // The change is the vehicle certificate road's own (a request, an
        // installation): its element shows the road's state, which goes on.
        bool byVehicleRoad = false;
    };
    // The elements follow the token as after a reset: those of contracts it
    // no longer holds go, the vehicle element shows no certificate once none
    // is installed, and "isFactoryDefault" and "lastReset" follow.
    virtual void FollowLeftoverRemovals(const LeftoverRemovals& removals) = 0;
};

}  // namespace pnc::pnc_zorn::resource_handlers
