/*
 * Ties a handle to the AES key type by reading its class and key type from the token at
 * construction.
 */
#include "platform/pkcs11/PKCS11_Aes_Sym_Key.h"

#include <botan/exceptn.h>

#include <cstring>

namespace Botan::PKCS11 {

namespace {

CK_ULONG NumericAttribute(const Object& object, CK_ATTRIBUTE_TYPE type) {
    const auto value = object.get_attribute_value(type);
    CK_ULONG number = 0;
    // The size has to match before the copy, which would otherwise read past the end of a shorter
    // value.
    if (value.size() != sizeof number) {
        throw Invalid_Argument("token object with an unexpected attribute size");
    }
    std::memcpy(&number, value.data(), sizeof number);
    return number;
}

}  // namespace

PKCS11_Aes_Sym_Key::PKCS11_Aes_Sym_Key(Session& session, CK_OBJECT_HANDLE handle) : Object(session, handle) {
    // The class is tested first because objects such as certificates have no CKA_KEY_TYPE, and
    // reading it would end in a token error instead of this exception.
    if (NumericAttribute(*this, CKA_CLASS) != CKO_SECRET_KEY || NumericAttribute(*this, CKA_KEY_TYPE) != CKK_AES) {
        throw Invalid_Argument("the token object is not an AES key");
    }
}

bool PKCS11_Aes_Sym_Key::is_session_object() const {
    const auto token = get_attribute_value(CKA_TOKEN);
    return token.size() == 1 && token[0] == CK_FALSE;
}

}  // namespace Botan::PKCS11
