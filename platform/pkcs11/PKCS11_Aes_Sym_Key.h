#pragma once

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {

// An AES key object of the token by handle. Throws Invalid_Argument when the
// handle names anything else, so a stray handle is never used (nor, by the
// caller, destroyed) as a derived key.
class PKCS11_Aes_Sym_Key : public Object {
public:
    PKCS11_Aes_Sym_Key(Session& session, CK_OBJECT_HANDLE handle);

    // True for a key that lives only as long as its session.
    bool is_session_object() const;
};

}  // namespace Botan::PKCS11
