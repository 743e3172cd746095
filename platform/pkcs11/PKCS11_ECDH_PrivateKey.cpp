/*
 * Ties a token object to its session and reads the curve from it once, during construction.
 */
#include "platform/pkcs11/PKCS11_ECDH_PrivateKey.h"

#include "platform/pkcs11/detail/EC_KeyAttributes.h"

namespace Botan::PKCS11 {

PKCS11_ECDH_PrivateKey::PKCS11_ECDH_PrivateKey(Session& session, CK_OBJECT_HANDLE handle)
    : Object(session, handle), m_domain(detail::EC_KeyAttributes::Domain(*this)) {}

}  // namespace Botan::PKCS11
