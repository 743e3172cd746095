/*
 * Collects a message through update and has the token sign it in sign. With a hash, update feeds
 * it piece by piece; without one, the bytes gather in m_raw_message and go to the token as they
 * are. After sign, the object starts empty for the next message.
 */
#include "platform/pkcs11/detail/ECDSA_SignatureOperation.h"

#include <botan/exceptn.h>

#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11::detail {

namespace {

std::unique_ptr<HashFunction> HashOf(const std::string& emsa) {
    if (emsa == "Raw") {
        return nullptr;
    }
    const std::string prefix = "EMSA1(";
    // At least one character must stand between the brackets: "EMSA1(SHA-256)" has 14, so substr
    // takes 7 from position 6.
    if (emsa.size() > prefix.size() + 1 && emsa.compare(0, prefix.size(), prefix) == 0 && emsa.back() == ')') {
        return HashFunction::create_or_throw(emsa.substr(prefix.size(), emsa.size() - prefix.size() - 1));
    }
    throw Invalid_Argument("ECDSA with a token key does not support the padding " + emsa);
}

}  // namespace

ECDSA_SignatureOperation::ECDSA_SignatureOperation(const Object& key, const std::string& emsa,
                                                   std::size_t order_bytes)
    : m_key(key), m_hash(HashOf(emsa)), m_order_bytes(order_bytes) {}

void ECDSA_SignatureOperation::update(const uint8_t msg[], size_t msg_len) {
    if (m_hash) {
        m_hash->update(msg, msg_len);
    } else {
        m_raw_message.insert(m_raw_message.end(), msg, msg + msg_len);
    }
}

secure_vector<uint8_t> ECDSA_SignatureOperation::sign(RandomNumberGenerator& /*rng*/) {
    secure_vector<uint8_t> digest = m_hash ? m_hash->final() : std::move(m_raw_message);
    // A moved-from vector has no promised content, so it is cleared before the next message.
    m_raw_message.clear();
    auto* functions = m_key.module().functions();
    const CK_SESSION_HANDLE session = m_key.session().handle();
    CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
    PKCS11_ReturnError::check(functions->C_SignInit(session, &mechanism, m_key.handle()), "C_SignInit");
    secure_vector<uint8_t> signature(signature_length());
    // Goes in as the room in the buffer and comes back as the bytes written, hence the resize.
    CK_ULONG size = signature.size();
    PKCS11_ReturnError::check(functions->C_Sign(session, digest.data(), digest.size(), signature.data(), &size),
                              "C_Sign");
    signature.resize(size);
    return signature;
}

}  // namespace Botan::PKCS11::detail
