/*
 * Checks a provisioning chain in two stages: CheckInputs tests the stored values, and a visitor
 * that receives the action does the actual validation. Both stages are handed to m_protocol as
 * callables and both can record their outcome through SetErrorType. Instances come from the
 * builder that make() returns.
 */
#include "certificate_handler/CCHAct_ContrValidateCrtProvServChain.h"

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CCH_ActionLimits.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// Kept in the order of the enum in the header, so a new code needs its text at the same position.
// Code 10, for example, is ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE, the eleventh text.
const char* const kContrValidateCrtProvServChainCodeTexts[] = {
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_NO_ERROR",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROVISIONING_CRT_CHAIN_MISSING",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_CHAIN_VOID_ELEMENT_DATA",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_CHAIN_ELEMENT_SIZE_EXCEED",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_CHAIN_ELEMENTS_LESS_NR",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_CHAIN_ELEMENTS_EXCEED_NR",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_V2G_CA_ROOT_CRT_NOT_AVAILABLE",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_TO_X509_FAILED",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_PROV_CRT_PATH_VALIDATION_FAILED",
    "ACT_ERROR_CONTR_VALIDATE_CRT_PROV_SERV_CHAIN::ACT_ERROR_MISSING_INPUT_DATA",
};

}  // namespace

CCHAct_ContrValidateCrtProvServChain::CCHAct_ContrValidateCrtProvServChain()
    : m_protocol(kContrValidateCrtProvServChainCodeTexts, "CCH ACTION: CCHAct_ContrValidateCrtProvServChain error type:",
                 ara::log::CreateLogger("AV07", "CCH Action - Contr Validate Crt Prov Serv Chain")),
      m_contr_memory_idx(kContractIndexUnset) {}

// Returns a builder, not an action. It is defined here because make_unique needs the builder's
// full type, which the header only declares.
std::unique_ptr<CCHActBuilder_ContrValidateCrtProvServChain> CCHAct_ContrValidateCrtProvServChain::make() {
    return std::make_unique<CCHActBuilder_ContrValidateCrtProvServChain>();
}

bool CCHAct_ContrValidateCrtProvServChain::Execute() {
    // Uses the shared proxy visitor; the other overload lets a caller supply its own.
    return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance());
}

bool CCHAct_ContrValidateCrtProvServChain::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    // Inside this class *this has its concrete type, which selects the matching ExecuteAction of
    // the visitor.
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

// The first failure decides the code, so a bad slot hides a missing chain. An index equal to
// kContractIndexMax still passes.
bool CCHAct_ContrValidateCrtProvServChain::CheckInputs() {
    if (m_contr_memory_idx > kContractIndexMax) {
        SetErrorType(ACT_ERROR_CONTR_MEM_IDX_OUT_OF_RANGE);
        return false;
    }
    if (m_sa_provisioning_crt_chain.empty()) {
        SetErrorType(ACT_ERROR_PROVISIONING_CRT_CHAIN_MISSING);
        return false;
    }
    // The empty chain is caught above because this call gets codes only for an empty and for an
    // oversized element.
    return m_protocol.ElementsFit(m_sa_provisioning_crt_chain, kMaxCertificateSize,
                                  ACT_ERROR_PROV_CRT_CHAIN_VOID_ELEMENT_DATA, ACT_ERROR_PROV_CRT_CHAIN_ELEMENT_SIZE_EXCEED);
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
