/*
 * Runs the creation of a vehicle certificate request as an action whose inputs are a map of text
 * options. Execute leaves the sequence to m_protocol.Run, giving it CheckInputs and a call into
 * the visitor, which does the key and request work. CheckInputs only judges whether option texts
 * are present, so failures of the token or of the request itself have to be reported by the
 * visitor through SetErrorType.
 */
#include "certificate_handler/CCHAct_CreateVehicleCSR.h"

#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

namespace {

// Kept in the order of ACT_ERROR_CREATE_VEH_CSR, 0 to 24. The shared code names sit at other
// positions than in the sibling actions: ACT_ERROR_INVALID_INPUT_DATA is entry 5 here, not 3, so a
// table can't be copied from one action to another.
const char* const kCreateVehicleCSRCodeTexts[] = {
    "ACT_ERROR_CREATE_VEH_CSR::ACT_NO_ERROR",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_NOT_YET_EXECUTED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_LOGISTIC_TYPE",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_INTERNAL_IMPL_NULL",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_VIN_NOT_AVAILABLE",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_INVALID_INPUT_DATA",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_MISSING_INPUT_DATA",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_REMOVING_TEMP_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_REMOVING_TEMP_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_REMOVING_PREVIOUS_CERTIFICATE_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_REMOVING_PREVIOUS_PRIVATE_KEY_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CSR_CREATION_FAILED",
    "ACT_ERROR_CREATE_VEH_CSR::ACT_ERROR_CHECK_FOR_TEMP_NEW_KEYS_FAILED",
};

}  // namespace

CCHAct_CreateVehicleCSR::CCHAct_CreateVehicleCSR()
    : m_protocol(kCreateVehicleCSRCodeTexts, "CCH ACTION: CreateVehicleCSR error type:",
                 ara::log::CreateLogger("AV02", "CCH Action - Create Vehicle CSR")) {}

std::unique_ptr<CCHActBuilder_CreateVehicleCSR> CCHAct_CreateVehicleCSR::make() {
    // make_unique needs the complete builder type, which is why this body is here and not in the
    // header.
    return std::make_unique<CCHActBuilder_CreateVehicleCSR>();
}

bool CCHAct_CreateVehicleCSR::Execute() { return Execute(pnc_contr_certif_vis::CCHProxyActionsVisitor::instance()); }

bool CCHAct_CreateVehicleCSR::Execute(pnc_contr_certif_intf::CCH_ActionExecutionInterface& visitor) {
    // Both steps are passed as callables, so neither the check nor the visitor has run when Run is
    // entered.
    return m_protocol.Run([this] { return CheckInputs(); }, [&] { return visitor.ExecuteAction(*this); });
}

bool CCHAct_CreateVehicleCSR::CheckInputs() {
    // No options at all counts as missing input (6), whereas an option present with an empty text
    // counts as invalid input (5).
    if (m_options.empty()) {
        SetErrorType(ACT_ERROR_MISSING_INPUT_DATA);
        return false;
    }
    // The map has no fixed order, but that doesn't matter: any empty text leads to the same code,
    // and the first one found ends the check. Which option types are present is not tested here.
    for (const auto& option : m_options) {
        if (option.second.empty()) {
            SetErrorType(ACT_ERROR_INVALID_INPUT_DATA);
            return false;
        }
    }
    return true;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
