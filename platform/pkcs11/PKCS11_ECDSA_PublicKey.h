#pragma once

#include <botan/ecdsa.h>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {

// A token EC public key, read into a software ECDSA public key (curve and
// point); throws when the object has no valid curve or point.
class PKCS11_ECDSA_PublicKey final : public ECDSA_PublicKey, public Object {
public:
    PKCS11_ECDSA_PublicKey(Session& session, CK_OBJECT_HANDLE handle);

private:
    PKCS11_ECDSA_PublicKey(Session& session, CK_OBJECT_HANDLE handle, const EC_Group& domain);
};

}  // namespace Botan::PKCS11
