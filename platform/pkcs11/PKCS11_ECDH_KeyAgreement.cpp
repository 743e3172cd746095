/*
 * Derives an AES key from an ECDH agreement whose private key is used by handle in the token. The
 * token computes the shared secret as a session object, a SHA-256 digest runs over a counter, that
 * secret and the other info, and the leading octets of the digest become a new AES key object. The
 * digest steps share the session's one digest operation, so no other digest may run on that
 * session in between.
 */
#include "platform/pkcs11/PKCS11_ECDH_KeyAgreement.h"

#include <botan/exceptn.h>

#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/ScopedSessionObject.h"

namespace Botan::PKCS11 {

namespace {

const std::string kIso15118Kdf = "SP800-56A-C11(SHA256-SP800-56C)";
constexpr std::size_t kSha256Length = 32;

}  // namespace

PKCS11_ECDH_KeyAgreement::PKCS11_ECDH_KeyAgreement(const PKCS11_ECDH_PrivateKey& key, RandomNumberGenerator& /*rng*/,
                                                   const std::string& kdf, const std::string& /*provider*/)
    : m_key(key) {
    // The digest steps of derive_key_handle are fixed to this one KDF, so another name has to fail
    // here rather than yield a different key than the caller asked for.
    if (kdf != kIso15118Kdf) {
        throw Not_Implemented("token key agreement with the KDF " + kdf);
    }
}

CK_OBJECT_HANDLE PKCS11_ECDH_KeyAgreement::derive_key_handle(std::size_t key_length,
                                                             const std::vector<std::vector<uint8_t>>& inputs) const {
    if (inputs.empty() || inputs.front().empty()) {
        throw Invalid_Argument("key agreement without the peer's public point");
    }
    if (key_length != 16 && key_length != 24 && key_length != 32) {
        throw Invalid_Argument("no AES key of " + std::to_string(key_length) + " octets");
    }
    // The first input is the peer's point; the rest are joined in order, so {P, A, B} gives A
    // followed by B. Both sides need the same order to reach the same key.
    std::vector<uint8_t> other_info;
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        other_info.insert(other_info.end(), inputs[i].begin(), inputs[i].end());
    }
    Session& session = m_key.session();
    auto* functions = session.module().functions();

    std::vector<uint8_t> peer = inputs.front();
    // CKD_NULL asks for the bare shared secret, as the KDF is applied separately below. The
    // parameters point into peer, which must live until C_DeriveKey returns.
    CK_ECDH1_DERIVE_PARAMS params{CKD_NULL, 0, nullptr, static_cast<CK_ULONG>(peer.size()), peer.data()};
    CK_MECHANISM derive{CKM_ECDH1_DERIVE, &params, sizeof params};
    AttributeContainer secret_template(ObjectClass::SecretKey);
    secret_template.add_numeric(CKA_KEY_TYPE, CKK_GENERIC_SECRET);
    // The secret is as long as a field element, rounded up to octets: 521 bits give (521 + 7) / 8
    // = 66.
    secret_template.add_numeric(CKA_VALUE_LEN, (m_key.domain().get_p_bits() + 7) / 8);
    secret_template.add_bool(CKA_TOKEN, false);
    secret_template.add_bool(CKA_SENSITIVE, true);
    secret_template.add_bool(CKA_EXTRACTABLE, false);
    CK_OBJECT_HANDLE secret_handle = CK_INVALID_HANDLE;
    PKCS11_ReturnError::check(functions->C_DeriveKey(session.handle(), &derive, m_key.handle(), secret_template.data(),
                                                     secret_template.count(), &secret_handle),
                              "C_DeriveKey");
    ScopedSessionObject secret(session, secret_handle);

    CK_MECHANISM sha256{CKM_SHA256, nullptr, 0};
    // The counter is the number 1 in big-endian form. One round is enough, since SHA-256 yields 32
    // octets and no longer key is accepted above.
    uint8_t counter[4] = {0x00, 0x00, 0x00, 0x01};
    secure_vector<uint8_t> digest(kSha256Length);
    CK_ULONG digest_length = digest.size();
    PKCS11_ReturnError::check(functions->C_DigestInit(session.handle(), &sha256), "C_DigestInit");
    PKCS11_ReturnError::check(functions->C_DigestUpdate(session.handle(), counter, sizeof counter), "C_DigestUpdate");
    // The token feeds the secret into the digest itself; being sensitive and not extractable, its
    // value could not be read out and passed to C_DigestUpdate.
    PKCS11_ReturnError::check(functions->C_DigestKey(session.handle(), secret.handle()), "C_DigestKey");
    PKCS11_ReturnError::check(functions->C_DigestUpdate(session.handle(), other_info.data(), other_info.size()),
                              "C_DigestUpdate");
    PKCS11_ReturnError::check(functions->C_DigestFinal(session.handle(), digest.data(), &digest_length),
                              "C_DigestFinal");
    secret.destroy();

    AttributeContainer aes_template(ObjectClass::SecretKey);
    aes_template.add_numeric(CKA_KEY_TYPE, CKK_AES);
    // A 16-octet key takes octets 0 to 15 of the digest and leaves the rest unused.
    aes_template.add_binary(CKA_VALUE, digest.data(), key_length);
    // As a session object the key also passes Object::create without consulting the write fault
    // point.
    aes_template.add_bool(CKA_TOKEN, false);
    aes_template.add_bool(CKA_SENSITIVE, true);
    aes_template.add_bool(CKA_EXTRACTABLE, false);
    aes_template.add_bool(CKA_DECRYPT, true);
    // The temporary Object goes away here but the key stays in the token, so the caller has to
    // destroy it by its handle or let it end with the session.
    return Object::create(session, aes_template).handle();
}

}  // namespace Botan::PKCS11
