#pragma once

#include <p11-kit/pkcs11.h>

#include <exception>
#include <string>

namespace pnc::pnc_common {

// Why a token connection could not be built, in the terms of the setting a
// user would change: the module, the token label or the PIN. A failure that
// no setting mends (a session the token refused) names none.
class TokenConnectionFailure {
public:
    // The step of the connection that failed, in the order they run.
    enum class Step { Module, Token, Session, Login, CertificateStore };

    TokenConnectionFailure() = default;
    // From the exception of `step`; a PKCS#11 return value is kept with it.
    TokenConnectionFailure(Step step, const std::exception& error);
    // For an exception that says nothing of itself.
    explicit TokenConnectionFailure(Step step);

    // The token refused the PIN itself (wrong or locked): another login with
    // it would count against the token's retry counter once more.
    bool PinRefused() const;
    // The setting to change; empty when none would help.
    std::string Setting() const;
    const std::string& Reason() const { return m_reason; }

private:
    Step m_step{Step::Module};
    std::string m_reason;
    CK_RV m_return_value{CKR_OK};
};

}  // namespace pnc::pnc_common
