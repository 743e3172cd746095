/*
 * Turns failing PKCS#11 return values into exceptions that keep the numeric code and name the
 * call.
 */
#include "platform/pkcs11/PKCS11_ReturnError.h"

#include <cstdio>

namespace Botan::PKCS11 {

namespace {

std::string Describe(const std::string& call, CK_RV return_value) {
    char code[32];
    // Pads to at least eight hex digits: C_Login with 0xA0 reads "C_Login failed with return value
    // 0x000000A0".
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(return_value));
    return call + " failed with return value " + code;
}

}  // namespace

PKCS11_ReturnError::PKCS11_ReturnError(const std::string& call, CK_RV return_value)
    : Botan::Exception(Describe(call, return_value)), m_return_value(return_value) {}

void PKCS11_ReturnError::check(CK_RV return_value, const char* call) {
    if (return_value != CKR_OK) {
        throw PKCS11_ReturnError(call, return_value);
    }
}

}  // namespace Botan::PKCS11
