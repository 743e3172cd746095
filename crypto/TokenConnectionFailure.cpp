/*
 * Turns the exception of a failed connection step into a reason text, a PKCS#11 return value and
 * the setting to change. The constructor gathers these once; the queries only combine the step,
 * the return value and the module path.
 */
#include "crypto/TokenConnectionFailure.h"

#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"

namespace pnc::pnc_common {

using platform::SoftHsmConfiguration;

TokenConnectionFailure::TokenConnectionFailure(Step step, const std::exception& error, const std::string& module_path)
    : m_step(step), m_module_path(module_path), m_reason(error.what()) {
    if (const auto* returned = dynamic_cast<const Botan::PKCS11::PKCS11_ReturnError*>(&error)) {
        m_return_value = returned->get_return_value();
    }
    // Must follow the return value's assignment, which TokenFolderMatters reads for a failed
    // module step.
    if (TokenFolderMatters()) {
        m_reason += " (" + SoftHsmConfiguration::WhereTokensAre(m_module_path) + ")";
    }
}

TokenConnectionFailure::TokenConnectionFailure(Step step) : m_step(step), m_reason("unknown error") {}

bool TokenConnectionFailure::PinRefused() const {
    return m_step == Step::Login && (m_return_value == CKR_PIN_INCORRECT || m_return_value == CKR_PIN_LOCKED);
}

bool TokenConnectionFailure::TokenFolderMatters() const {
    // A module that loaded and answered but did not initialise is SoftHSM2 without a configuration or folder.
    const bool notInitialised = m_step == Step::Module && m_return_value != CKR_OK;
    return (m_step == Step::Token || notInitialised) && SoftHsmConfiguration::IsSoftHsm(m_module_path);
}

std::string TokenConnectionFailure::Setting() const {
    // A SoftHSM2 token not found gives SOFTHSM2_CONF while Named() is false, PNC_TOKEN_LABEL
    // otherwise; a module that did not initialise gives SOFTHSM2_CONF either way.
    if (TokenFolderMatters() && (m_step == Step::Module || !SoftHsmConfiguration::Named())) {
        return "SOFTHSM2_CONF";
    }
    switch (m_step) {
        case Step::Module: return "PNC_PKCS11_MODULE";
        case Step::Token: return "PNC_TOKEN_LABEL";
        case Step::Login: return "PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN";
        default: return "";
    }
}

}  // namespace pnc::pnc_common
