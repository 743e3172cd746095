#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "certificate_handler/CCH_ActionLimits.h"
#include "certificate_handler/CCH_ActionInterface.h"
#include "certificate_handler/CCH_ActionProtocol.h"
#include "certificate_handler/CCH_ByteStrings.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

class CCHActBuilder_InstallRootCACrtContainer;

// Replaces the V2G and PE root CA certificates of the token by those of a
// signed root CA container, once its signature and its signer chain are
// proven against a CA root of the initial trust anchor.
class CCHAct_InstallRootCACrtContainer : public pnc_contr_certif_intf::CCH_ActionInterface {
public:
    enum ACT_ERROR_INSTALL_CARCC : std::uint8_t {
        ACT_NO_ERROR = 0,
        ACT_NOT_YET_EXECUTED = 1,
        ACT_ERROR_LOGISTIC_TYPE = 2,
        ACT_ERROR_INVALID_INPUT_DATA = 3,
        ACT_ERROR_MISSING_INPUT_DATA = 4,
        ACT_ERROR_CAROOTCRT_MISSING = 5,
        ACT_ERROR_LEAF_CRT_MISSING = 6,
        ACT_ERROR_LEAF_CRT_WRONG_NR = 7,
        ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED = 8,
        ACT_ERROR_LEAF_CRT_OVER_MAXIMUM = 9,
        ACT_ERROR_V2G_CRT_OVER_MAXIMUM = 10,
        ACT_ERROR_PE_CRT_OVER_MAXIMUM = 11,
        ACT_ERROR_V2G_CRT_VOID_ELEMENT_DATA = 12,
        ACT_ERROR_PE_CRT_VOID_ELEMENT_DATA = 13,
        ACT_ERROR_LEAF_CRT_VOID_ELEMENT_DATA = 14,
        ACT_ERROR_V2G_CRT_ELEMENT_SIZE_EXCEED = 15,
        ACT_ERROR_PE_CRT_ELEMENT_SIZE_EXCEED = 16,
        ACT_ERROR_LEAF_CRT_ELEMENT_SIZE_EXCEED = 17,
        ACT_ERROR_SIGNATURE_MISSING = 18,
        ACT_ERROR_SIGNATURE_MSG_MISSING = 19,
        ACT_ERROR_SIGNATURE_VALIDATION_FAILED = 20,
        ACT_ERROR_V2G_INSTALLATION_FAILED = 21,
        ACT_ERROR_PE_INSTALLATION_FAILED = 22,
        ACT_ERROR_INTERNAL_IMPL_NULL = 23,
        ACT_ERROR_ITA_CRT_NOT_AVAILABLE = 24,
        ACT_ERROR_V2G_CRT_VALIDITY_CHECK_FAILED = 25,
        ACT_ERROR_PE_CRT_VALIDITY_CHECK_FAILED = 26,
        ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED = 27,
        ACT_ERROR_V2G_CRT_TO_X509_FAILED = 28,
        ACT_ERROR_PE_CRT_TO_X509_FAILED = 29,
        ACT_ERROR_LEAF_CRT_TO_X509_FAILED = 30,
        ACT_ERROR_REMOVE_OLD_V2G_CRT_TO_X509_FAILED = 31,
        ACT_ERROR_REMOVE_OLD_PE_CRT_TO_X509_FAILED = 32,
        ACT_ERROR_CRT_INSTALLATION_FUNC_CALL_FAILED = 33,
    };

    static std::unique_ptr<CCHActBuilder_InstallRootCACrtContainer> make();

    bool Execute() override;
    bool Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) override;
    std::uint8_t GetErrorType() const { return m_protocol.ErrorCode(); }

    // For the work: sets the code and writes the action line.
    void SetErrorType(std::uint8_t code) { m_protocol.Report(code); }
    // DER certificates: the signer, then the CA that issued it.
    const ByteStringList& GetLeafChain() const { return m_crt_leaf_data; }
    const ByteStringList& GetV2GRoots() const { return m_crt_v2g_data; }
    const ByteStringList& GetPERoots() const { return m_crt_pe_data; }
    // ECDSA P-256, r || s.
    const ByteString& GetSignature() const { return m_signature; }
    const ByteString& GetSignedMessage() const { return m_signature_msg; }
    // The container's "cid", stored as the roots are swapped; empty: none.
    const std::string& GetContainerId() const { return m_container_id; }

private:
    friend class CCHActBuilder_InstallRootCACrtContainer;
    CCHAct_InstallRootCACrtContainer();
    bool CheckInputs();

    CCH_ActionProtocol m_protocol;
    ByteStringList m_crt_leaf_data;
    ByteStringList m_crt_v2g_data;
    ByteStringList m_crt_pe_data;
    ByteString m_signature;
    ByteString m_signature_msg;
    std::string m_container_id;
    std::uint8_t m_leaf_count = 2;
    std::uint8_t m_max_roots = 5;
    std::uint16_t m_max_root_size = kMaxCertificateSize;
    std::uint16_t m_max_leaf_size = kMaxCertificateSize;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
