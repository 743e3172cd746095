#pragma once

#include "certificate_handler/CCH_ActionExecutionInterface.h"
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
                                 public pnc_contr_certif_intf::CCH_ActionExecutionInterface {
public:
    CCHDefaultActionsVisitor(const CryptoWrapperPtr& crypto_wrapper, const CredentialStorePtr& credential_store,
                             const TokenChangeRecordsPtr& records = nullptr);

    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_InstallContract& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_RevocationData& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action) override;
    bool ExecuteAction(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action) override;

private:
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
