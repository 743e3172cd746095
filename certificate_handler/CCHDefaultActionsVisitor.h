/*
 * Routes nine action types to the credential areas that do their work. The CCH_ActionVisitor base
 * takes this class as its template argument and reaches the private Visit overload for the
 * action's type, which forwards to the function inherited from the area and returns its result
 * unchanged. The Visit overloads take no lock; an action that comes through the proxy runs under
 * the proxy's execution mutex.
 */
#pragma once

#include "certificate_handler/CCH_ActionVisitor.h"
#include "certificate_handler/CCH_DAV_Certificates.h"
#include "certificate_handler/CCH_DAV_Contracts.h"
#include "certificate_handler/CCH_DAV_Revocations.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "certificate_handler/CCH_DAV_Vehicle.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// Sends each action to the part of its credential area, which does the work.
class CCHDefaultActionsVisitor : public CCH_DAV_Contracts,
                                 public CCH_DAV_Certificates,
                                 public CCH_DAV_Vehicle,
                                 public CCH_DAV_Revocations,
                                 public pnc_contr_certif_intf::CCH_ActionVisitor<CCHDefaultActionsVisitor> {
public:
    // The records may be left null; the proxy passes its own pointer on, which is null when
    // start-up gave none.
    CCHDefaultActionsVisitor(const CryptoWrapperPtr& crypto_wrapper, const CredentialStorePtr& credential_store,
                             const TokenChangeRecordsPtr& records = nullptr);

private:
    // Visit is private, so the base template needs this friendship to call it.
    friend class pnc_contr_certif_intf::CCH_ActionVisitor<CCHDefaultActionsVisitor>;

    // Overload resolution on the action's type chooses the area, so a new action type needs its
    // own Visit here as well as an ExecuteAction in CCH_ActionExecutionInterface.
    bool Visit(pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action) {
        return ExecuteCertificatesAction(action);
    }
    bool Visit(pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action) { return ExecuteVehicleAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action) { return ExecuteVehicleAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action) { return ExecuteVehicleAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_InstallContract& action) { return ExecuteContractsAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action) {
        return ExecuteContractsAction(action);
    }
    bool Visit(pnc_contr_certif_act::CCHAct_RevocationData& action) { return ExecuteRevocationsAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action) { return ExecuteContractsAction(action); }
    bool Visit(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action) { return ExecuteContractsAction(action); }

    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
