/*
 * Gives four PKCS#11 object classes a scoped type to which no plain number converts implicitly.
 */
#pragma once

#include <p11-kit/pkcs11.h>

namespace Botan::PKCS11 {

enum class ObjectClass : CK_OBJECT_CLASS {
    Certificate = CKO_CERTIFICATE,
    PublicKey = CKO_PUBLIC_KEY,
    PrivateKey = CKO_PRIVATE_KEY,
    SecretKey = CKO_SECRET_KEY,
};

}  // namespace Botan::PKCS11
