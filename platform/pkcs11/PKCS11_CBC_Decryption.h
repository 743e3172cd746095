#pragma once

#include <botan/secmem.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pkcs11/PKCS11_Aes_Sym_Key.h"

namespace Botan::PKCS11 {

// AES-CBC decryption without padding by the token, with an explicit IV.
class PKCS11_CBC_Decryption {
public:
    // The second argument is taken for the platform's signature and ignored.
    PKCS11_CBC_Decryption(const PKCS11_Aes_Sym_Key& key, const std::string& ignored);

    // Throws Invalid_Argument for an IV that is not one block.
    void set_iv(const std::vector<uint8_t>& iv);
    // Throws Invalid_Argument, before any token call, for a ciphertext that
    // is not a whole, non-zero number of blocks; throws on a token error.
    secure_vector<uint8_t> decrypt(const std::vector<uint8_t>& ciphertext) const;

    const PKCS11_Aes_Sym_Key& key() const { return m_key; }

    static constexpr std::size_t kBlockSize = 16;

private:
    const PKCS11_Aes_Sym_Key& m_key;
    std::vector<uint8_t> m_iv;
};

}  // namespace Botan::PKCS11
