/*
 * Carries out the installation of a received vehicle certificate as an action, leaving the token
 * work to a visitor. Callers get a builder from make() and start the finished action with
 * Execute(). The protocol object is then given two callables, the input check and the hand-over to
 * the visitor, whose work can read the chain from the action and report through SetErrorType.
 * GetErrorType gives the resulting code afterwards.
 */
#include "certificate_handler/CCHAct_InstallVehicleCertificate.h"

#include "certificate_handler/CCHActBuilder_InstallVehicleCertificate.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// Entry n is the text of the enumerator with value n, from 0 to 28: position 27 holds
// ACT_ERROR_MISSING_INUT_DATA. A code added or moved in the enum needs the same change here, or
// codes and texts drift apart.
const char* const kInstallVehicleCertificateCodeTexts[] = {
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_NO_ERROR",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_INPUT_DATA_OVERSIZE",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_ITA_CRT_NOT_AVAILABLE",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_EXTRACT_PKCS7_CRT_CHAIN_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_LEAF_CRT_WRONG_COUNT",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_TEMP_PRIVATE_KEY_NOT_EXIST",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_ALREADY_EXIST_TEMP_CERTIFICATE_GARBAGE",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_TEE_INSTALL_NEW_VEH_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_REMOVING_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_REMOVING_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_MISSING_INUT_DATA",
    "ACT_ERROR_INSTALL_VEH_CRT::ACT_ERROR_REMOVE_OLD_TEMP_VEH_DATA_FUNC_CALL_FAILED",
};

}  // namespace

CCHAct_InstallVehicleCertificate::CCHAct_InstallVehicleCertificate()
    : m_protocol(kInstallVehicleCertificateCodeTexts, "CCH ACTION: InstallVehicleCertificate error type:",
                 ara::log::CreateLogger("AV01", "CCH Action - Install Vehicle Certificate")) {}

std::unique_ptr<CCHActBuilder_InstallVehicleCertificate> CCHAct_InstallVehicleCertificate::make() {
    return std::make_unique<CCHActBuilder_InstallVehicleCertificate>();
}

// Goes through the process-wide proxy, so the work waits until no other thread's action is
// running; a thread that already holds the proxy's Exclusive lock gets in directly.
bool CCHAct_InstallVehicleCertificate::Execute() {
    return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance());
}

// The lambdas refer to this action and to the visitor without owning them, so they must not be
// kept beyond this call. Passing *this with its concrete type picks the ExecuteAction overload for
// this action.
bool CCHAct_InstallVehicleCertificate::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

// Rejects only an empty chain, with code 27; a single byte passes, so the content is left for the
// work to judge.
bool CCHAct_InstallVehicleCertificate::CheckInputs() {
    if (m_crt_leaf_data.empty()) {
        SetErrorType(ACT_ERROR_MISSING_INUT_DATA);
        return false;
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
