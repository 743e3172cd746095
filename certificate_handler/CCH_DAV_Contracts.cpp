#include "certificate_handler/CCH_DAV_Contracts.h"

#include <botan/pk_keys.h>
#include <botan/x509cert.h>

#include <forward_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "certificate_handler/CCHAct_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHAct_ContrValidateFragments.h"
#include "certificate_handler/CCHAct_ContrValidateSignature.h"
#include "certificate_handler/CCHAct_InstallContract.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;
using pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using Store = pnc_contr_certif_intf::CCH_ImplementationInterface;

namespace {

// A new contract key waits under a label of its own (category 5, id 160 +
// slot) until the slot's old objects have gone, so that a response that
// fails a check costs nothing already installed.
constexpr unsigned kStagingKeyIdBase = 160;

}  // namespace

CCH_DAV_Contracts::CCH_DAV_Contracts(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Contracts")) {}

bool CCH_DAV_Contracts::ExecuteContractsAction(CCHAct_ContrValidateFragments& action) {
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        for (const auto& fragment : action.GetFragmentsData()) {
            if (!m_crypto_wrapper->ValidateFragmentsWithDigest(fragment)) {
                action.SetErrorType(CCHAct_ContrValidateFragments::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID);
                return false;
            }
        }
        return true;
    });
}

bool CCH_DAV_Contracts::ExecuteContractsAction(CCHAct_ContrValidateCrtProvServChain& action) {
    m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Contr. Validate Crt Provisioning Service Chain";
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        std::forward_list<std::uint8_t> root_slots;
        if (!m_credential_store->GetAvailable_CARootCertificates_Id(pnc_utilities::E_CET_V2G, root_slots)) {
            action.SetErrorType(CCHAct_ContrValidateCrtProvServChain::ACT_ERROR_V2G_CA_ROOT_CRT_NOT_AVAILABLE);
            return false;
        }
        std::vector<Botan::X509_Certificate> chain;
        if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetProvisioningChain(), chain) || chain.empty()) {
            action.SetErrorType(CCHAct_ContrValidateCrtProvServChain::ACT_ERROR_PROV_CRT_TO_X509_FAILED);
            return false;
        }
        if (!m_crypto_wrapper->CheckX509CrtValidity(chain)) {
            action.SetErrorType(CCHAct_ContrValidateCrtProvServChain::ACT_ERROR_PROV_CRT_VALIDITY_CHECK_FAILED);
            return false;
        }
        for (const std::uint8_t slot : root_slots) {
            std::string root_label;
            if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_V2GRootCA, slot, root_label, 0)) {
                break;
            }
            if (m_crypto_wrapper->CheckCrtX509PathValidation(root_label, chain)) {
                return true;
            }
        }
        action.SetErrorType(CCHAct_ContrValidateCrtProvServChain::ACT_ERROR_PROV_CRT_PATH_VALIDATION_FAILED);
        return false;
    });
}

bool CCH_DAV_Contracts::ExecuteContractsAction(CCHAct_ContrValidateSignature& action) {
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        std::unique_ptr<Botan::Public_Key> key;
        try {
            key = Botan::X509_Certificate(action.GetCertificate()).load_subject_public_key();
        } catch (...) {
            action.SetErrorType(CCHAct_ContrValidateSignature::ACT_ERROR_SIGNATURE_VALIDATION_FAILED);
            return false;
        }
        if (!m_crypto_wrapper->SignatureValidation(*key, action.GetMessage(), action.GetSignature(),
                                                   CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256, Botan::IEEE_1363)) {
            action.SetErrorType(CCHAct_ContrValidateSignature::ACT_ERROR_SIGNATURE_VALIDATION_FAILED);
            return false;
        }
        return true;
    });
}

bool CCH_DAV_Contracts::ExecuteContractsAction(CCHAct_InstallContract& action) {
    m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract";
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        ContractSlotLabels slot;
        std::vector<Botan::X509_Certificate> chain;
        if (!ExecuteContractsActionPart_SlotLabels(action, slot) ||
            !ExecuteContractsActionPart_StageContract(action, slot, chain)) {
            return false;
        }
        const bool replaced = ExecuteContractsActionPart_ReplaceContract(action, slot, chain);
        if (!replaced) {
            RemoveContractSlotObjects(slot);
        }
        // Also after a failed replacement: the view must not show a contract
        // the token no longer holds.
        m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts);
        return replaced;
    });
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_SlotLabels(CCHAct_InstallContract& action,
                                                              ContractSlotLabels& slot) {
    const std::uint8_t index = action.GetContractIndex();
    const struct {
        std::uint8_t key_id;
        std::string* label;
        CCHAct_InstallContract::ACT_ERROR_INSTALL_CONTRACT code;
    } labels[] = {
        {pnc_utilities::E_CONTR_MoSubCa1Crt, &slot.mo_sub_ca_1,
         CCHAct_InstallContract::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB1_FAILED},
        {pnc_utilities::E_CONTR_MoSubCa2Crt, &slot.mo_sub_ca_2,
         CCHAct_InstallContract::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB2_FAILED},
        {pnc_utilities::E_CONTR_ContractCrt, &slot.contract,
         CCHAct_InstallContract::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_END_FAILED},
        {pnc_utilities::E_CONTR_PrivateKey, &slot.private_key,
         CCHAct_InstallContract::ACT_ERROR_RETRIEVE_LABEL_CONTRACT_PRIVATE_KEY_FAILED},
    };
    for (const auto& element : labels) {
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Contract, element.key_id,
                                                            *element.label, index)) {
            action.SetErrorType(element.code);
            return false;
        }
    }
    slot.staging_key = "5_" + std::to_string(kStagingKeyIdBase + index);
    return true;
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_StageContract(CCHAct_InstallContract& action,
                                                                 const ContractSlotLabels& slot,
                                                                 std::vector<Botan::X509_Certificate>& chain) {
    if (!m_crypto_wrapper->RemovePrivateKeyFromStore(slot.staging_key)) {
        m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract: the leftover staging key "
                           << slot.staging_key << " cannot be removed";
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED);
        return false;
    }
    const auto fail = [&](CCHAct_InstallContract::ACT_ERROR_INSTALL_CONTRACT code) {
        action.SetErrorType(code);
        m_crypto_wrapper->RemovePrivateKeyFromStore(slot.staging_key);
        return false;
    };
    bool vehicle_key_present = false;  // not used: a missing key fails the key agreement
    if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_Vehicle, pnc_utilities::E_VEH_PrivateKey,
                                                     vehicle_key_present, 0)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CHECK_EXIST_VEHICLE_PRIVATE_KEY_FAILED);
    }
    std::string vehicle_key;
    if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Vehicle, pnc_utilities::E_VEH_PrivateKey,
                                                        vehicle_key, 0)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_RETRIEVE_LABEL_VEHICLE_PRIVATE_KEY_FAILED);
    }
    unsigned long session_key = 0;
    if (!m_crypto_wrapper->DeriveSessionDiffieHellmanKey(vehicle_key, action.GetDhPublicKey(), session_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED);
    }
    if (!m_crypto_wrapper->UnwrapAsymetricPrivateKey(action.GetEncryptedPrivateKey(), slot.staging_key, session_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED);
    }
    if (!m_crypto_wrapper->CheckIfPrivateKeyPresentInStore_ByLabel(slot.staging_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_UNWRAPED_CONTR_PRIVATE_KEY_NOT_EXIST);
    }
    if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetCertificateChain(), chain)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_TO_X509_FAILED);
    }
    if (chain.size() != action.GetExpectedChainLength()) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_X509_WRONG_COUNT);
    }
    if (!m_crypto_wrapper->VerifyPublicContractKey(chain.front(), slot.staging_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_PUBKEY_NOT_MATCH_CONTR_PRIVKEY);
    }
    if (!m_crypto_wrapper->CheckX509CrtValidity(chain)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONT_SIGN_CRT_CHAIN_VALIDITY_CHECK_FAILED);
    }
    return true;
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_ReplaceContract(CCHAct_InstallContract& action,
                                                                   const ContractSlotLabels& slot,
                                                                   const std::vector<Botan::X509_Certificate>& chain) {
    if (!m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel({slot.mo_sub_ca_1, slot.mo_sub_ca_2, slot.contract})) {
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED);
        return false;
    }
    if (!m_crypto_wrapper->RemoveListOfPrivateKeyFromStore_ByLabel({slot.private_key})) {
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED);
        return false;
    }
    if (!m_crypto_wrapper->RelabelPrivateKeyInStore(slot.staging_key, slot.private_key)) {
        m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract: the staging key " << slot.staging_key
                           << " cannot become " << slot.private_key;
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED);
        return false;
    }
    const struct {
        const Botan::X509_Certificate& certificate;
        const std::string& label;
        std::string emaid;
        CCHAct_InstallContract::ACT_ERROR_INSTALL_CONTRACT code;
    } certificates[] = {
        {chain[0], slot.contract, action.GetEmaid(),
         CCHAct_InstallContract::ACT_ERROR_CONTR_END_CRT_INSTALLATION_FAILED},
        {chain[1], slot.mo_sub_ca_2, "", CCHAct_InstallContract::ACT_ERROR_CONTR_CRT_MOSUB2_INSTALLATION_FAILED},
        {chain[2], slot.mo_sub_ca_1, "", CCHAct_InstallContract::ACT_ERROR_CONTR_CRT_MOSUB1_INSTALLATION_FAILED},
    };
    for (const auto& stored : certificates) {
        if (!m_crypto_wrapper->AddNewCrtX509ToStore(stored.certificate, stored.label, stored.emaid)) {
            action.SetErrorType(stored.code);
            return false;
        }
    }
    return true;
}

void CCH_DAV_Contracts::RemoveContractSlotObjects(const ContractSlotLabels& slot) {
    m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel({slot.mo_sub_ca_1, slot.mo_sub_ca_2, slot.contract});
    m_crypto_wrapper->RemoveListOfPrivateKeyFromStore_ByLabel({slot.private_key, slot.staging_key});
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
