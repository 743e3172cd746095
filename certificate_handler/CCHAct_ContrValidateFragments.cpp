/*
 * Checks the fragments of a contract message against their digests in two stages. CheckInputs
 * tests the slot and the size of each stored value, and the visitor passed to Execute does the
 * comparison work on the action itself. The outcome is kept in m_protocol, and Init clears inputs
 * and outcome together so that the same object can be used again.
 */
#include "certificate_handler/CCHAct_ContrValidateFragments.h"

#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CCH_ActionLimits.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// The texts carry no numbers, so their position is what ties them to the codes; keep both in the
// same order.
const char* const kContrValidateFragmentsCodeTexts[] = {
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_NO_ERROR",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_FRAGMENTS_DATA_MISSING",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_VOID_ELEMENT_EXI_FRAGM",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_ELEMENT_EXI_FRAGM_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_VOID_ELEMENT_DIGEST_FRAGM",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_ELEMENT_DIGEST_FRAGM_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_FRAGMENTS_WRONG_NR",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_ONE_OF_FRAGMENTS_NOT_VALID",
    "ACT_ERROR_CONTR_VALIDATE_FRAGMENTS::ACT_ERROR_MISSING_INPUT_DATA",
};

}  // namespace

CCHAct_ContrValidateFragments::CCHAct_ContrValidateFragments()
    : m_protocol(kContrValidateFragmentsCodeTexts, "CCH ACTION: CCHAct_ContrValidateFragments error type:",
                 ara::log::CreateLogger("AZ01", "CCH Action - Contr Validate Fragments")),
      m_contr_memory_idx(kContractIndexUnset) {}

std::unique_ptr<CCHActBuilder_ContrValidateFragments> CCHAct_ContrValidateFragments::make() {
    return std::make_unique<CCHActBuilder_ContrValidateFragments>();
}

// Runs with the shared proxy visitor by calling the overload below.
bool CCHAct_ContrValidateFragments::Execute() {
    return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance());
}

bool CCHAct_ContrValidateFragments::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

// Puts the inputs back to their constructed state before rearming the protocol. Rearming alone
// would let the next run work on the old slot and fragments.
void CCHAct_ContrValidateFragments::Init() {
    m_contr_memory_idx = kContractIndexUnset;
    m_fragments = Fragments{};
    m_protocol.Rearm();
}

bool CCHAct_ContrValidateFragments::CheckInputs() {
    // Tested before the fragments, so a slot out of range is reported even when a fragment is
    // faulty too.
    if (m_contr_memory_idx > kContractIndexMax) {
        SetErrorType(ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE);
        return false;
    }
    // Finishes one fragment before the next and stops at the first fault. If the first has an
    // empty digest and the second an empty EXI part, the code is
    // ACT_ERROR_VOID_ELEMENT_DIGEST_FRAGM.
    for (const auto& fragment : m_fragments) {
        if (fragment.exi_fragment.empty()) {
            SetErrorType(ACT_ERROR_VOID_ELEMENT_EXI_FRAGM);
            return false;
        }
        // The limit is inclusive: exactly kMaxFragmentSize octets pass, one more fails.
        if (fragment.exi_fragment.size() > kMaxFragmentSize) {
            SetErrorType(ACT_ERROR_ELEMENT_EXI_FRAGM_SIZE_EXCEED);
            return false;
        }
        if (fragment.digest_value.empty()) {
            SetErrorType(ACT_ERROR_VOID_ELEMENT_DIGEST_FRAGM);
            return false;
        }
        // The digest is held to the same limit as the EXI part but has its own code, so the caller
        // can tell which half was too long.
        if (fragment.digest_value.size() > kMaxFragmentSize) {
            SetErrorType(ACT_ERROR_ELEMENT_DIGEST_FRAGM_SIZE_EXCEED);
            return false;
        }
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
