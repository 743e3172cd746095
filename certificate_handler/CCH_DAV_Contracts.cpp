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
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;
using pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;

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

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
