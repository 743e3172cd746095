#pragma once

#include <p11-kit/pkcs11.h>

#include <exception>
#include <string>

namespace pnc::pnc_common {

// Why a token connection could not be built, in the terms of the setting a
// user would change: the module, the token label or the PIN, or for SoftHSM2
// the configuration that names its token folder (SOFTHSM2_CONF). A failure
// that no setting mends (a session the token refused) names none.
class TokenConnectionFailure {
public:
    // The step of the connection that failed, in the order they run.
    enum class Step { Module, Token, Session, Login, CertificateStore };

    TokenConnectionFailure() = default;
    // From the exception of `step` on the module at `module_path`; a PKCS#11
    // return value is kept with it. For SoftHSM2, a token that is not found
    // or a module that does not initialise also says where SoftHSM2 looked.
    TokenConnectionFailure(Step step, const std::exception& error, const std::string& module_path);
    // For an exception that says nothing of itself.
    explicit TokenConnectionFailure(Step step);

    // The token refused the PIN itself (wrong or locked): another login with
    // it would count against the token's retry counter once more.
    bool PinRefused() const;
    // The setting to change; empty when none would help. Without
    // SOFTHSM2_CONF, SoftHSM2 reads its own configuration: a token it does
    // not find there is a matter of SOFTHSM2_CONF, not of the label.
    std::string Setting() const;
    const std::string& Reason() const { return m_reason; }

private:
    // SoftHSM2 found no token, or did not initialise (its configuration or
    // folder cannot be read).
    bool TokenFolderMatters() const;

    Step m_step{Step::Module};
    std::string m_module_path;
    std::string m_reason;
    CK_RV m_return_value{CKR_OK};
};

}  // namespace pnc::pnc_common
