#pragma once

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on contracts: the three checks of a contract
// installation response.
class CCH_DAV_Contracts {
public:
    CCH_DAV_Contracts(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store);
    virtual ~CCH_DAV_Contracts() = default;

    // The provisioning chain, tried against the valid V2G roots in the
    // store's order (last slot first).
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action);
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action);
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action);

private:
    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
