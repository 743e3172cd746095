#pragma once

#include <botan/x509cert.h>

#include <string>
#include <vector>

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on contracts: the three checks of a contract
// installation response and the installation itself.
class CCH_DAV_Contracts {
public:
    CCH_DAV_Contracts(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                         TokenChangeRecordsPtr records);
    virtual ~CCH_DAV_Contracts() = default;

    // The new key is agreed, unwrapped and checked against the new chain,
    // and the chain stored, under staging labels first; only then does the
    // new contract replace what the slot holds, recorded as one token change
    // so that a power loss during the replacement is completed at the next
    // start. Records left over by earlier changes of the slot are carried
    // out first. A failure before the replacement, or the token refusing
    // the first old object's removal, leaves the slot as it was; once an
    // old object has gone the replacement stays recorded with its staged
    // objects until it is complete. The view is refreshed after a failure
    // during the replacement.
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_InstallContract& action);

    // The provisioning chain, tried against the valid V2G roots in the
    // store's order (last slot first).
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateCrtProvServChain& action);
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateFragments& action);
    bool ExecuteContractsAction(pnc_contr_certif_act::CCHAct_ContrValidateSignature& action);

private:
    // The four labels of a contract slot, in the order of its key ids.
    struct ContractSlotLabels {
        std::string mo_sub_ca_1;
        std::string mo_sub_ca_2;
        std::string contract;
        std::string private_key;
    };
    bool ExecuteContractsActionPart_SlotLabels(pnc_contr_certif_act::CCHAct_InstallContract& action,
                                               ContractSlotLabels& slot);
    // Carries out the records left over by earlier changes of the slot or
    // of the vehicle data (TokenChangeBacklog); false when one stays.
    bool ExecuteContractsActionPart_ClearBacklog(pnc_contr_certif_act::CCHAct_InstallContract& action);
    // The new key and the decoded chain that it matches under the staging
    // labels; on failure nothing staged is left.
    bool ExecuteContractsActionPart_StageContract(pnc_contr_certif_act::CCHAct_InstallContract& action,
                                                  const ContractSlotLabels& slot);
    bool ExecuteContractsActionPart_ReplaceContract(pnc_contr_certif_act::CCHAct_InstallContract& action,
                                                    const ContractSlotLabels& slot);
    // Removes what the slot's staging labels hold; results are not
    // reported.
    void RemoveStagedContract(const ContractSlotLabels& slot);

    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    TokenChangeRecordsPtr m_records;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
