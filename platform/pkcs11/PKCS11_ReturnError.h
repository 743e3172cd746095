#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/exceptn.h>

#include <string>

namespace Botan::PKCS11 {

// A PKCS#11 call that did not return CKR_OK.
class PKCS11_ReturnError : public Botan::Exception {
public:
    PKCS11_ReturnError(const std::string& call, CK_RV return_value);

    CK_RV get_return_value() const { return m_return_value; }
    int error_code() const noexcept override { return static_cast<int>(m_return_value); }

    // Throws for anything but CKR_OK.
    static void check(CK_RV return_value, const char* call);

private:
    CK_RV m_return_value;
};

}  // namespace Botan::PKCS11
