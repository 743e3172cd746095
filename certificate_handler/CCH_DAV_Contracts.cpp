/*
 * Carries out four contract actions over the token connection: three checks (fragment digests, a
 * provisioning chain, a signature) and the installation of a contract into a slot. The checks
 * install nothing and report a failure through the action's error code and a false result. The
 * installation finds the slot's labels, clears older changes, stages the new key and certificates
 * beside the old ones and then swaps them as one recorded change. That order matters, since
 * staging empties labels that an older change may still need. Once the swap has begun the contract
 * counts as installed, even if the swap is completed later.
 */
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
#include "certificate_handler/CredentialObjects.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeBacklog.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;
using pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using Store = pnc_contr_certif_intf::CCH_ImplementationInterface;

namespace {

using pnc_common::TokenChange;
using Kind = TokenChange::Kind;

}  // namespace

CCH_DAV_Contracts::CCH_DAV_Contracts(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                                     TokenChangeRecordsPtr records)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Contracts")) {}

bool CCH_DAV_Contracts::ExecuteContractsAction(CCHAct_ContrValidateFragments& action) {
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        // The first bad fragment ends the loop, and the code does not tell which one it was. An
        // empty list passes.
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
        // One matching root is enough. With roots in slots 0, 3 and 7 and a chain issued under the
        // one in slot 3, slot 0 fails, slot 3 returns true and slot 7 is not tried. A root that
        // does not match sets no code, because a later one still may; the code is set after the
        // loop.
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
        // Both the parsing of the certificate and the loading of its key can throw. Either one is
        // reported as a failed signature validation.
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
    const platform::WriteFaultPoint::Change change;
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        ContractSlotLabels slot;
        // Each part sets its own error code before it returns false, and the chain of conditions
        // keeps the later parts from running. Staging leaves the slot's present contract in place;
        // the last part is the one that replaces it.
        if (!ExecuteContractsActionPart_SlotLabels(action, slot) || !ExecuteContractsActionPart_ClearBacklog(action) ||
            !ExecuteContractsActionPart_StageContract(action, slot)) {
            return false;
        }
        return ExecuteContractsActionPart_ReplaceContract(action, slot);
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
        // For a contract the key id names the element and the last argument the slot. The lookup
        // of V2G roots above differs: there the slot is the key id and the last argument is 0.
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Contract, element.key_id,
                                                            *element.label, index)) {
            action.SetErrorType(element.code);
            return false;
        }
    }
    return true;
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_ClearBacklog(CCHAct_InstallContract& action) {
    // The vehicle key decrypts the contract key: a change standing on it (a
    // factory reset's removal among them) goes first, so that no contract is
    // installed that such a change would leave without its vehicle key.
    auto objects = CredentialObjects::ContractSlot(*m_credential_store, action.GetContractIndex());
    const auto vehicle = CredentialObjects::VehicleData(*m_credential_store);
    objects.insert(objects.end(), vehicle.begin(), vehicle.end());
    // Runs before the staging part, which empties the slot's staging labels: an unfinished older
    // replacement still needs the objects under them for its completion.
    if (!ClearBacklog(*m_crypto_wrapper, *m_credential_store, m_records, objects)) {
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_INTERNAL_IMPL_NULL);
        return false;
    }
    return true;
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_StageContract(CCHAct_InstallContract& action,
                                                                 const ContractSlotLabels& slot) {
    const std::string staging_key = TokenChange::StagingLabel(slot.private_key);
    // The staging labels are emptied first, because an attempt cut off before its record may have
    // left objects there. A failure in this step or the next returns directly, since nothing new
    // has been staged yet.
    if (!m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel({TokenChange::StagingLabel(slot.mo_sub_ca_1),
                                                                 TokenChange::StagingLabel(slot.mo_sub_ca_2),
                                                                 TokenChange::StagingLabel(slot.contract)})) {
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED);
        return false;
    }
    if (!m_crypto_wrapper->RemovePrivateKeyFromStore(staging_key)) {
        m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract: the leftover staging key "
                           << staging_key << " cannot be removed";
        action.SetErrorType(CCHAct_InstallContract::ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED);
        return false;
    }
    // From here on a failure also removes what has been staged so far. All four staging labels are
    // cleared, whether or not their object was stored yet, so one helper serves every step below.
    const auto fail = [&](CCHAct_InstallContract::ACT_ERROR_INSTALL_CONTRACT code) {
        action.SetErrorType(code);
        RemoveStagedContract(slot);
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
    // The vehicle's private key and the Diffie-Hellman public key that came with the contract give
    // the session key for decrypting the contract key. The contract therefore has to be made for
    // the vehicle key the token holds.
    if (!m_crypto_wrapper->DeriveSessionDiffieHellmanKey(vehicle_key, action.GetDhPublicKey(), session_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED);
    }
    // A key that decrypted but that the token could not store (its object
    // refused, or its file's write lost) is no key that did not decrypt.
    using Unwrapping = pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf::Unwrapping;
    // The key goes to its staging label, so the slot's old key stays in place while the new
    // certificates are still being checked.
    switch (m_crypto_wrapper->UnwrapPrivateKey(action.GetEncryptedPrivateKey(), staging_key, session_key)) {
        case Unwrapping::Refused: return fail(CCHAct_InstallContract::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED);
        case Unwrapping::NotStored: return fail(CCHAct_InstallContract::ACT_ERROR_UNWRAPED_CONTR_PRIVATE_KEY_NOT_EXIST);
        case Unwrapping::Stored: break;
    }
    if (!m_crypto_wrapper->CheckIfPrivateKeyPresentInStore_ByLabel(staging_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_UNWRAPED_CONTR_PRIVATE_KEY_NOT_EXIST);
    }
    std::vector<Botan::X509_Certificate> chain;
    if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetCertificateChain(), chain)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_TO_X509_FAILED);
    }
    // The table below reads chain[0] to chain[2], so the expected length has to be at least three.
    // Two certificates against an expected three stop here, before an index is used.
    if (chain.size() != action.GetExpectedChainLength()) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_X509_WRONG_COUNT);
    }
    // The contract certificate comes first in the chain. Its public key must belong to the private
    // key just unwrapped, or the slot would hold a certificate whose key the vehicle does not
    // have.
    if (!m_crypto_wrapper->VerifyPublicContractKey(chain.front(), staging_key)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONTR_PUBKEY_NOT_MATCH_CONTR_PRIVKEY);
    }
    if (!m_crypto_wrapper->CheckX509CrtValidity(chain)) {
        return fail(CCHAct_InstallContract::ACT_ERROR_CONT_SIGN_CRT_CHAIN_VALIDITY_CHECK_FAILED);
    }
    // The chain is read in the order contract, sub-CA 2, sub-CA 1, the reverse of the order in
    // which the replacement lists them. The EMAID goes with the contract certificate alone; the
    // sub-CAs get an empty text.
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
    // If the third certificate is refused, `fail` removes the two stored before it and the staged
    // key, and the slot keeps its old contract.
    for (const auto& staged : certificates) {
        if (!m_crypto_wrapper->AddNewCrtX509ToStore(staged.certificate, TokenChange::StagingLabel(staged.label),
                                                    staged.emaid)) {
            return fail(staged.code);
        }
    }
    return true;
}

bool CCH_DAV_Contracts::ExecuteContractsActionPart_ReplaceContract(CCHAct_InstallContract& action,
                                                                   const ContractSlotLabels& slot) {
    using Codes = CCHAct_InstallContract;
    TokenChange change(*m_crypto_wrapper, m_records, "contract slot " + std::to_string(action.GetContractIndex()));
    // Each promotion carries two codes, one for removing the old object and one for putting the
    // staged one in its place. The key's second code is the unwrapping code, which no other step
    // here uses, so the log branch below can recognise a failed key by it.
    change.Promote(Kind::Certificate, slot.mo_sub_ca_1, Codes::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED,
                   Codes::ACT_ERROR_CONTR_CRT_MOSUB1_INSTALLATION_FAILED)
        .Promote(Kind::Certificate, slot.mo_sub_ca_2, Codes::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED,
                 Codes::ACT_ERROR_CONTR_CRT_MOSUB2_INSTALLATION_FAILED)
        .Promote(Kind::Certificate, slot.contract, Codes::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED,
                 Codes::ACT_ERROR_CONTR_END_CRT_INSTALLATION_FAILED)
        .Promote(Kind::PrivateKey, slot.private_key, Codes::ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED,
                 Codes::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED);
    // Until the record stands the replacement has not touched the old contract, so the staged
    // objects can be dropped. Once the change has begun they must stay.
    if (!change.Record()) {
        m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract: the replacement of slot "
                           << static_cast<unsigned>(action.GetContractIndex()) << " cannot be recorded";
        action.SetErrorType(Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
        RemoveStagedContract(slot);
        return false;
    }
    std::uint8_t failed_code = 0;
    // The outcome, not `failed_code`, decides the result. If some old objects are gone and a later
    // step fails, the outcome is neither Done nor NotBegun, and the method returns true with no
    // code set on the action.
    const auto outcome = change.Complete(failed_code);
    if (outcome != TokenChange::Outcome::Done &&
        failed_code == Codes::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED) {
        m_logger.LogInfo() << "CCH_DAV_Contracts::ExecuteAction Install Contract: the staging key "
                           << TokenChange::StagingLabel(slot.private_key) << " cannot become " << slot.private_key;
    }
    // An unfinished replacement stands: it keeps its staged objects for its
    // completion and is no failure, or the contract would appear after
    // the client was told it did not.
    if (outcome == TokenChange::Outcome::NotBegun) {
        action.SetErrorType(failed_code);
        RemoveStagedContract(slot);
    }
    // Also after a failed replacement: the view must not show a contract
    // the token no longer holds.
    m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts);
    return outcome != TokenChange::Outcome::NotBegun;
}

// For use while no change of the slot has begun; after that the staged objects belong to the
// recorded change. The results of both removals are ignored, because the callers have already set
// the code that matters and the next installation into the slot empties the same labels before it
// stages anything.
void CCH_DAV_Contracts::RemoveStagedContract(const ContractSlotLabels& slot) {
    std::forward_list<std::string> certificates;
    for (const auto* label : {&slot.mo_sub_ca_1, &slot.mo_sub_ca_2, &slot.contract}) {
        certificates.push_front(TokenChange::StagingLabel(*label));
    }
    m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(certificates);
    m_crypto_wrapper->RemoveListOfPrivateKeyFromStore_ByLabel({TokenChange::StagingLabel(slot.private_key)});
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
