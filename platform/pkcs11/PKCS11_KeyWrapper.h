#pragma once

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <vector>

#include "platform/pkcs11/EC_PrivateKeyUnwrapProperties.h"
#include "platform/pkcs11/PKCS11_CBC_Decryption.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

// Turns an AES-CBC encrypted EC private key scalar into a token private key
// object. SoftHSM2's C_UnwrapKey cannot use AES-CBC, so the token decrypts
// into a secure buffer of ours, which is wiped as soon as the object exists.
class PKCS11_KeyWrapper {
public:
    // The scalar decrypted, but the token refused to make its object (a
    // full disk): no fault of the encrypted key.
    class NotStored : public PKCS11_ReturnError {
    public:
        using PKCS11_ReturnError::PKCS11_ReturnError;
    };

    explicit PKCS11_KeyWrapper(const PKCS11_CBC_Decryption& decryption);

    // Adds the scalar to `properties` as CKA_VALUE and creates the object;
    // gives its handle. Throws Invalid_Argument, before any token call, when
    // the ciphertext cannot hold exactly one scalar of the template's curve,
    // and NotStored when the token refuses the object.
    CK_OBJECT_HANDLE unwrapKey(const std::vector<uint8_t>& ciphertext, EC_PrivateKeyUnwrapProperties& properties) const;

private:
    const PKCS11_CBC_Decryption& m_decryption;
};

}  // namespace Botan::PKCS11
