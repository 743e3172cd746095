/*
 * Signs a message in place as an action: Execute() has the protocol object run the input check and
 * the call to a visitor, which works on the action's own buffer. One buffer serves as input and
 * result, so a caller that still needs the message afterwards has to keep a copy.
 */
#include "certificate_handler/CCHAct_SignMsgWith_ECU_PK.h"

#include "certificate_handler/CCHActBuilder_SignMsgWith_ECU_PK.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// Ten texts for the codes 0 to 9, in the order of the enum; index 9 is the code that CheckInputs
// reports.
const char* const kSignMsgWithECUPKCodeTexts[] = {
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_NO_ERROR",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_ECU_PK_MISSING",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_CHECK_PROCESS_EXIST_ECU_PK_FAILED",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_RETRIEVE_LABEL_ECU_PK_FAILED",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_CRYPTOLIB_SIGN_PROCESS_FAILED",
    "ACT_ERROR_SIGN_MSG_ECU_PK::ACT_ERROR_MISSING_INPUT_DATA",
};

}  // namespace

CCHAct_SignMsgWith_ECU_PK::CCHAct_SignMsgWith_ECU_PK()
    : m_protocol(kSignMsgWithECUPKCodeTexts, "CCH ACTION: CCHAct_SignMsgWith_ECU_PK error type:",
                 ara::log::CreateLogger("AV03", "CCH Action - Sign Msg With ECU PK")) {}

std::unique_ptr<CCHActBuilder_SignMsgWith_ECU_PK> CCHAct_SignMsgWith_ECU_PK::make() {
    return std::make_unique<CCHActBuilder_SignMsgWith_ECU_PK>();
}

// The proxy's ChangesToken answers false for this action, so HoldsTokenFolder is not asked before
// the work.
bool CCHAct_SignMsgWith_ECU_PK::Execute() { return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance()); }

bool CCHAct_SignMsgWith_ECU_PK::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

// An empty message ends here with code 9; no upper length is checked.
bool CCHAct_SignMsgWith_ECU_PK::CheckInputs() {
    if (m_message.empty()) {
        SetErrorType(ACT_ERROR_MISSING_INPUT_DATA);
        return false;
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
