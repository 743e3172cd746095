#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/rng.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pkcs11/PKCS11_ECDH_PrivateKey.h"

namespace Botan::PKCS11 {

// ECDH with a token key followed by the ISO 15118-2 concatenation KDF
// ("SP800-56A-C11(SHA256-SP800-56C)"), all inside the token: the shared
// secret Z becomes a sensitive session object (CKM_ECDH1_DERIVE, CKD_NULL),
// the token digests SHA-256(00 00 00 01 || Z || other info) with C_DigestKey,
// Z is destroyed at once, and the first octets of the digest become a
// sensitive, non-extractable AES session key.
class PKCS11_ECDH_KeyAgreement {
public:
    // Throws Not_Implemented for any other KDF name.
    PKCS11_ECDH_KeyAgreement(const PKCS11_ECDH_PrivateKey& key, RandomNumberGenerator& rng, const std::string& kdf,
                             const std::string& provider);

    // inputs[0] is the peer's public point; the further inputs, concatenated,
    // are the KDF's other info (AlgorithmID, PartyUInfo, PartyVInfo). Gives the
    // handle of the AES key of key_length octets (16, 24 or 32); the caller
    // destroys it after use. Throws on a token error.
    CK_OBJECT_HANDLE derive_key_handle(std::size_t key_length, const std::vector<std::vector<uint8_t>>& inputs) const;

private:
    const PKCS11_ECDH_PrivateKey& m_key;
};

}  // namespace Botan::PKCS11
