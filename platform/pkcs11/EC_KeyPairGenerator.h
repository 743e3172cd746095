#pragma once

#include <p11-kit/pkcs11.h>

#include <utility>

#include "platform/pkcs11/AttributeContainer.h"
#include "platform/pkcs11/Session.h"

namespace Botan::PKCS11 {

// Generates an EC key pair inside the token (CKM_EC_KEY_PAIR_GEN); the
// public template carries the curve (CKA_EC_PARAMS).
class EC_KeyPairGenerator {
public:
    // Handles of the public and the private key; throws when the token refuses.
    static std::pair<CK_OBJECT_HANDLE, CK_OBJECT_HANDLE> generate(Session& session,
                                                                  AttributeContainer& public_template,
                                                                  AttributeContainer& private_template);
};

}  // namespace Botan::PKCS11
