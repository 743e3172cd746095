/*
 * Loads a token's EC public key into Botan's software ECDSA key, reading the curve first because
 * decoding the point needs it.
 */
#include "platform/pkcs11/PKCS11_ECDSA_PublicKey.h"

#include "platform/pkcs11/detail/EC_KeyAttributes.h"

namespace Botan::PKCS11 {

PKCS11_ECDSA_PublicKey::PKCS11_ECDSA_PublicKey(Session& session, CK_OBJECT_HANDLE handle)
    : PKCS11_ECDSA_PublicKey(session, handle, detail::EC_KeyAttributes::Domain(Object(session, handle))) {}

// The virtual base EC_PublicKey is initialised before the Object base, hence the temporary Object.
PKCS11_ECDSA_PublicKey::PKCS11_ECDSA_PublicKey(Session& session, CK_OBJECT_HANDLE handle, const EC_Group& domain)
    : EC_PublicKey(domain, detail::EC_KeyAttributes::PublicPoint(Object(session, handle), domain)),
      ECDSA_PublicKey(),
      Object(session, handle) {}

}  // namespace Botan::PKCS11
