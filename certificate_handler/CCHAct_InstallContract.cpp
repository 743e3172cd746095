/*
 * Checks and starts the installation of a contract with its certificate chain, encrypted private
 * key and EMAID. Execute first asks m_protocol whether the action has already run and, if so,
 * returns the stored result. Otherwise Run receives CheckInputs and the call into the visitor,
 * which does the token work. CheckInputs goes from coarse to fine: index and presence, then each
 * certificate's size, then the length of the chain.
 */
#include "certificate_handler/CCHAct_InstallContract.h"

#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CCH_ActionLimits.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// One text for each value of ACT_ERROR_INSTALL_CONTRACT, 0 to 34, in the same order. Input errors
// are not grouped: the missing chain is 20, but the index out of range is 31. Add new codes at the
// end of both lists so that existing numbers keep their meaning.
const char* const kInstallContractCodeTexts[] = {
    "ACT_ERROR_INSTALL_CONTRACT::ACT_NO_ERROR",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CHECK_EXIST_VEHICLE_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_RETRIEVE_LABEL_VEHICLE_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_UNWRAP_CONTRACT_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_REMOVING_OLD_CONTR_CRT_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_REMOVING_OLD_CONTR_PK_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_RETRIEVE_LABEL_CONTRACT_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB1_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_MOSUB2_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_RETRIEVE_LABEL_CONTR_CRT_END_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_UNWRAPED_CONTR_PRIVATE_KEY_NOT_EXIST",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_TO_X509_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CERT_CHAIN_X509_WRONG_COUNT",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_PUBKEY_NOT_MATCH_CONTR_PRIVKEY",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONT_SIGN_CRT_CHAIN_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CRT_CHAIN_MISSING",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_ENCRYPT_PK_MISSING",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_DIFFIE_HELLMAN_PK_MISSING",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_END_CRT_INSTALLATION_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_CRT_MOSUB1_INSTALLATION_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_CRT_MOSUB2_INSTALLATION_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_EMAID_MISSING",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CRT_CHAIN_VOID_ELEMENT_DATA",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENT_SIZE_EXCEED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_LESS_NR",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_EXCEED_NR",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_V2G_CA_ROOT_CRT_NOT_AVAILABLE",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_CONTR_CRT_CHAIN_PATH_VALIDATION_FAILED",
    "ACT_ERROR_INSTALL_CONTRACT::ACT_ERROR_MISSING_INPUT_DATA",
};

}  // namespace

// The index starts as kContractIndexUnset and is later compared with kContractIndexMax, so a slot
// number has to come from the builder.
CCHAct_InstallContract::CCHAct_InstallContract()
    : m_protocol(kInstallContractCodeTexts, "CCH ACTION: CCHAct_InstallContract error type:",
                 ara::log::CreateLogger("AV06", "CCH Action - Install Contract")),
      m_contr_memory_idx(kContractIndexUnset) {}

std::unique_ptr<CCHActBuilder_InstallContract> CCHAct_InstallContract::make() {
    return std::make_unique<CCHActBuilder_InstallContract>();
}

bool CCHAct_InstallContract::Execute() { return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance()); }

bool CCHAct_InstallContract::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    // Asked before Run so that a repeated call gets its own log line and leaves the contract slot
    // alone. A repeat after a failure returns the stored false and skips the error line below.
    if (m_protocol.Executed()) {
        m_protocol.Logger().LogInfo() << "CCHAct_InstallContract::Execute the action was already executed!";
        return m_protocol.Result();
    }
    // The result is kept in a variable, because a failure has to be logged before it is returned.
    // This line covers failed input checks as well as failed work.
    const bool result = m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
    if (!result) {
        m_protocol.Logger().LogError() << "CCHAct_InstallContract::Execute - error execution!";
    }
    return result;
}

bool CCHAct_InstallContract::CheckInputs() {
    // The encrypted key and the Diffie-Hellman key are only tested for being present; their
    // lengths and formats are not judged here, so the work can't rely on them.
    const struct {
        bool failed;
        ACT_ERROR_INSTALL_CONTRACT code;
    } checks[] = {
        {m_contr_memory_idx > kContractIndexMax, ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE},
        {m_contr_signature_crt_chain.empty(), ACT_ERROR_CONTR_SIGN_CRT_CHAIN_MISSING},
        {m_contr_signature_encrypted_pk.empty(), ACT_ERROR_CONTR_SIGN_ENCRYPT_PK_MISSING},
        {m_dh_public_key.empty(), ACT_ERROR_DIFFIE_HELLMAN_PK_MISSING},
        {m_emaid.empty(), ACT_ERROR_EMAID_MISSING},
    };
    // The || stops at the first failure, so the elements are looked at only once the chain is
    // known not to be empty. It also keeps a second code from replacing the first.
    if (!m_protocol.Passes(checks) ||
        !m_protocol.ElementsFit(m_contr_signature_crt_chain, kMaxCertificateSize,
                                ACT_ERROR_CONTR_SIGN_CRT_CHAIN_VOID_ELEMENT_DATA,
                                ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENT_SIZE_EXCEED)) {
        return false;
    }
    // Compared after the elements, so a chain with both an unfit element and a wrong length is
    // refused for the element. With the default length of 3, two certificates give code 29 and
    // four give code 30. The order of the certificates within the chain is not checked here.
    const std::size_t length = ElementCount(m_contr_signature_crt_chain);
    if (length != m_expected_chain_length) {
        SetErrorType(length < m_expected_chain_length ? ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_LESS_NR
                                                      : ACT_ERROR_CONTR_SIGN_CRT_CHAIN_ELEMENTS_EXCEED_NR);
        return false;
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
