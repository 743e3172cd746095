#include "crypto/TokenConnectionFailure.h"

#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace pnc::pnc_common {

TokenConnectionFailure::TokenConnectionFailure(Step step, const std::exception& error)
    : m_step(step), m_reason(error.what()) {
    if (const auto* returned = dynamic_cast<const Botan::PKCS11::PKCS11_ReturnError*>(&error)) {
        m_return_value = returned->get_return_value();
    }
}

TokenConnectionFailure::TokenConnectionFailure(Step step) : m_step(step), m_reason("unknown error") {}

bool TokenConnectionFailure::PinRefused() const {
    return m_step == Step::Login && (m_return_value == CKR_PIN_INCORRECT || m_return_value == CKR_PIN_LOCKED);
}

std::string TokenConnectionFailure::Setting() const {
    switch (m_step) {
        case Step::Module: return "PNC_PKCS11_MODULE";
        case Step::Token: return "PNC_TOKEN_LABEL";
        case Step::Login: return "PNC_TOKEN_PIN_FILE/PNC_TOKEN_PIN";
        default: return "";
    }
}

}  // namespace pnc::pnc_common
