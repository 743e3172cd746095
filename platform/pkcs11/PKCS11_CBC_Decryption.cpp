/*
 * Decrypts whole AES blocks through the token, with one C_DecryptInit and C_Decrypt pair on the
 * key's own session. set_iv must come before decrypt; the IV is then kept, so each later decrypt
 * starts from it again until another is set.
 */
#include "platform/pkcs11/PKCS11_CBC_Decryption.h"

#include <botan/exceptn.h>

#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

// The key is held by reference and must outlive this object.
PKCS11_CBC_Decryption::PKCS11_CBC_Decryption(const PKCS11_Aes_Sym_Key& key, const std::string& /*ignored*/)
    : m_key(key) {}

void PKCS11_CBC_Decryption::set_iv(const std::vector<uint8_t>& iv) {
    if (iv.size() != kBlockSize) {
        throw Invalid_Argument("an AES-CBC IV has 16 octets");
    }
    m_iv = iv;
}

secure_vector<uint8_t> PKCS11_CBC_Decryption::decrypt(const std::vector<uint8_t>& ciphertext) const {
    if (m_iv.size() != kBlockSize) {
        throw Invalid_State("AES-CBC decryption without an IV");
    }
    if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0) {
        throw Invalid_Argument("the ciphertext is not a whole number of AES blocks");
    }
    auto* functions = m_key.module().functions();
    const CK_SESSION_HANDLE session = m_key.session().handle();
    // PKCS#11 takes non-const pointers, hence the local copies of the IV and, further down, of the
    // ciphertext.
    std::vector<uint8_t> iv = m_iv;
    CK_MECHANISM mechanism{CKM_AES_CBC, iv.data(), static_cast<CK_ULONG>(iv.size())};
    PKCS11_ReturnError::check(functions->C_DecryptInit(session, &mechanism, m_key.handle()), "C_DecryptInit");
    std::vector<uint8_t> input = ciphertext;
    // Without padding the plaintext is as long as the ciphertext, so 48 octets in need room for 48
    // out.
    secure_vector<uint8_t> plaintext(ciphertext.size());
    CK_ULONG size = plaintext.size();
    PKCS11_ReturnError::check(functions->C_Decrypt(session, input.data(), input.size(), plaintext.data(), &size),
                              "C_Decrypt");
    plaintext.resize(size);
    return plaintext;
}

}  // namespace Botan::PKCS11
