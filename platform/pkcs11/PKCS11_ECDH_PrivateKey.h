#pragma once

#include <botan/ec_group.h>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {

// A token EC private key used for key agreement. Reads the curve from the
// token; throws when the object has none. Session and module must outlive it.
class PKCS11_ECDH_PrivateKey : public Object {
public:
    PKCS11_ECDH_PrivateKey(Session& session, CK_OBJECT_HANDLE handle);

    const EC_Group& domain() const { return m_domain; }

private:
    EC_Group m_domain;
};

}  // namespace Botan::PKCS11
