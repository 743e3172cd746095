/*
 * Decrypts an encrypted scalar through the token and stores it there as a private key object.
 */
#include "platform/pkcs11/PKCS11_KeyWrapper.h"

#include <botan/exceptn.h>

namespace Botan::PKCS11 {

PKCS11_KeyWrapper::PKCS11_KeyWrapper(const PKCS11_CBC_Decryption& decryption) : m_decryption(decryption) {}

CK_OBJECT_HANDLE PKCS11_KeyWrapper::unwrapKey(const std::vector<uint8_t>& ciphertext,
                                              EC_PrivateKeyUnwrapProperties& properties) const {
    // Ciphertext and scalar must be equally long: a 256-bit curve takes exactly 32 bytes.
    if (ciphertext.size() != properties.scalar_length()) {
        throw Invalid_Argument("the encrypted key does not hold one scalar of the curve");
    }
    const secure_vector<uint8_t> scalar = m_decryption.decrypt(ciphertext);
    properties.add_binary(CKA_VALUE, scalar);
    // Decryption stays outside the try, so its errors are not reported as NotStored.
    try {
        return Object::create(m_decryption.key().session(), properties).handle();
    } catch (const PKCS11_ReturnError& error) {
        throw NotStored("C_CreateObject", error.get_return_value());
    }
}

}  // namespace Botan::PKCS11
