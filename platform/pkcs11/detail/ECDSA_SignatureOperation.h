#pragma once

#include <botan/hash.h>
#include <botan/pk_ops.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11::detail {

// Signs with a token EC key: the message is hashed in software as the EMSA
// says ("EMSA1(<hash>)", or "Raw": the message is the digest) and the token
// signs the digest with CKM_ECDSA, giving r || s.
class ECDSA_SignatureOperation final : public PK_Ops::Signature {
public:
    // Throws Invalid_Argument for an EMSA that ECDSA does not use.
    ECDSA_SignatureOperation(const Object& key, const std::string& emsa, std::size_t order_bytes);

    void update(const uint8_t msg[], size_t msg_len) override;
    secure_vector<uint8_t> sign(RandomNumberGenerator& rng) override;
    size_t signature_length() const override { return 2 * m_order_bytes; }

private:
    Object m_key;
    std::unique_ptr<HashFunction> m_hash;  // empty for "Raw"
    secure_vector<uint8_t> m_raw_message;
    std::size_t m_order_bytes;
};

}  // namespace Botan::PKCS11::detail
