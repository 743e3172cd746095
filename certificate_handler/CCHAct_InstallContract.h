#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_InstallContract;

// Puts a contract into one of the ten contract slots: its certificate chain
// and EMAID, and its private key, which arrives encrypted for the vehicle key
// and is agreed, decrypted and stored inside the token.
class CCHAct_InstallContract : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    enum ACT_ERROR_INSTALL_CONTRACT : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_CHECK_EXIST_VEHICLE_PRIVATE_KEY_FAILED = 4,
        ACT_ERROR_RETRIEVE_LABEL_VEHICLE_PRIVATE_KEY_FAILED = 5,
        ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED = 6,
        ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED = 7,
        ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED = 8,
        ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED = 9,
        ACT_ERROR_RETRIEVE_LABEL_CONTRACT_PRIVATE_KEY_FAILED = 10,
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB1_FAILED = 11,
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB2_FAILED = 12,
        ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_END_FAILED = 13,
        ACT_ERROR_UNWRAPED_CONTR_PRIVATE_KEY_NOT_EXIST = 14,
        ACT_ERROR_CONTR_SIGN_CERT_CHAIN_TO_X509_FAILED = 15,
        ACT_ERROR_CONTR_SIGN_CERT_CHAIN_X509_WRONG_COUNT = 16,
        ACT_ERROR_CONTR_PUBKEY_NOT_MATCH_CONTR_PRIVKEY = 17,
        ACT_ERROR_CONT_SIGN_CRT_CHAIN_VALIDITY_CHECK_FAILED = 18,
        ACT_ERROR_INTERNAL_IMPL_NULL = 19,
        ACT_ERROR_CONTR_SIGN_CRT_CHAIN_MISSING = 20,
        ACT_ERROR_CONTR_SIGN_ENCRYPT_PK_MISSING = 21,
        ACT_ERROR_DIFFIE_HELLMAN_PK_MISSING = 22,
        ACT_ERROR_CONTR_END_CRT_INSTALLATION_FAILED = 23,
        ACT_ERROR_CONTR_CRT_MOSUB1_INSTALLATION_FAILED = 24,
        ACT_ERROR_CONTR_CRT_MOSUB2_INSTALLATION_FAILED = 25,
        ACT_ERROR_EMAID_MISSING = 26,
        ACT_ERROR_CONTR_SIGN_CRT_CHAIN_VOID_ELEMENT_DATA = 27,
        ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENT_SIZE_EXCEED = 28,
        ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_LESS_NR = 29,
        ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_EXCEED_NR = 30,
        ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE = 31,
        ACT_ERROR_V2G_CA_ROOT_CRT_NOT_AVAILABLE = 32,
        ACT_ERROR_CONTR_CRT_CHAIN_PATH_VALIDATION_FAILED = 33,
        ACT_ERROR_MISSING_INPUT_DATA = 34,
    };

    static std::unique_ptr<CCHActBuilder_InstallContract> make();

    // Besides the action line: "the action was already executed!" on a
    // repeated call, and an error-level line on every failure.
    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    std::uint8_t GetContractIndex() const { return m_contr_memory_idx; }
    // DER certificates: contract, MO Sub-CA 2, MO Sub-CA 1.
    const ByteStringList& GetCertificateChain() const { return m_contr_signature_crt_chain; }
    std::size_t GetExpectedChainLength() const { return m_expected_chain_length; }
    const ByteString& GetEncryptedPrivateKey() const { return m_contr_signature_encrypted_pk; }
    const ByteString& GetDhPublicKey() const { return m_dh_public_key; }
    const std::string& GetEmaid() const { return m_emaid; }

private:
    friend class CCHActBuilder_InstallContract;
    CCHAct_InstallContract();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    std::uint8_t m_contr_memory_idx;
    ByteStringList m_contr_signature_crt_chain;
    ByteString m_contr_signature_encrypted_pk;
    ByteString m_dh_public_key;
    std::string m_emaid;
    std::uint8_t m_expected_chain_length = 3;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
