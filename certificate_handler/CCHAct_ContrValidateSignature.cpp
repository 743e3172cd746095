/*
 * Holds the checks and the start of an action that verifies a signature over a message with the
 * key of a certificate. Execute hands two callables to m_protocol.Run: CheckInputs, which tests
 * the index and the three byte strings against the limits, and a call that passes the action
 * itself to a visitor, where the cryptographic work belongs. The inputs have no public setters;
 * they are private and open to the builder that make() returns.
 */
#include "certificate_handler/CCHAct_ContrValidateSignature.h"

#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CCH_ActionLimits.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// The order follows the enum values from 0 to 13, so index 12 is the failed validation. A new code
// needs its text at the matching position, or the texts after it no longer belong to their codes.
const char* const kContrValidateSignatureCodeTexts[] = {
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_NO_ERROR",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_CRT_DATA_MISSING",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_SIGN_DATA_MISSING",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_MSG_CMP_DATA_MISSING",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_CRT_DATA_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_SIGN_DATA_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_SIGN_MSG_TOCMP_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_SIGNATURE_VALIDATION_FAILED",
    "ACT_ERROR_CONTR_VALIDATE_SIGNATURE::ACT_ERROR_MISSING_INPUT_DATA",
};

}  // namespace

CCHAct_ContrValidateSignature::CCHAct_ContrValidateSignature()
    : m_protocol(kContrValidateSignatureCodeTexts, "CCH ACTION: CCHAct_ContrValidateSignature error type:",
                 ara::log::CreateLogger("AZ01", "CCH Action - Contr Validate Signature")),
      m_contr_memory_idx(kContractIndexUnset) {}

std::unique_ptr<CCHActBuilder_ContrValidateSignature> CCHAct_ContrValidateSignature::make() {
    return std::make_unique<CCHActBuilder_ContrValidateSignature>();
}

bool CCHAct_ContrValidateSignature::Execute() {
    return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance());
}

bool CCHAct_ContrValidateSignature::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    // *this has its concrete type here, so overload resolution finds the ExecuteAction meant for
    // this action.
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

bool CCHAct_ContrValidateSignature::CheckInputs() {
    // All seven conditions are computed before Passes sees the table, so each must be valid to
    // evaluate even if an earlier one failed. Sizes equal to the limit are accepted.
    const struct {
        bool failed;
        ACT_ERROR_CONTR_VALIDATE_SIGNATURE code;
    } checks[] = {
        {m_contr_memory_idx > kContractIndexMax, ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE},
        {m_crt_data.empty(), ACT_ERROR_CRT_DATA_MISSING},
        {m_sign_data.empty(), ACT_ERROR_SIGN_DATA_MISSING},
        {m_msg_tocmp.empty(), ACT_ERROR_MSG_CMP_DATA_MISSING},
        {m_crt_data.size() > kMaxCertificateSize, ACT_ERROR_CRT_DATA_SIZE_EXCEED},
        {m_sign_data.size() > kMaxFragmentSize, ACT_ERROR_SIGN_DATA_SIZE_EXCEED},
        {m_msg_tocmp.size() > kMaxFragmentSize, ACT_ERROR_SIGN_MSG_TOCMP_SIZE_EXCEED},
    };
    return m_protocol.Passes(checks);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
