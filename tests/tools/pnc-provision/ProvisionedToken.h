#pragma once

#include <botan/pk_keys.h>
#include <botan/pubkey.h>
#include <botan/system_rng.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"
#include "platform/pkcs11/Session.h"

namespace pnc::test {

// The token folder under DIR/tokens of a folder that pnc-provision made, which holds one token.
inline std::string TokenFolder(const std::string& dir) {
    std::string folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tokens")) {
        folder = entry.is_directory() ? entry.path().string() : folder;
    }
    return folder;
}

// Whether the token's private key `handle` signs what `certified` verifies.
inline bool TokenKeySignsFor(Botan::PKCS11::Session& session, CK_OBJECT_HANDLE handle,
                             const Botan::Public_Key& certified) {
    const Botan::PKCS11::PKCS11_ECDSA_PrivateKey key(session, handle);
    Botan::System_RNG rng;
    const std::vector<std::uint8_t> message{'s', 'i', 'g', 'n', 'e', 'd'};
    const auto signature = Botan::PK_Signer(key, rng, "EMSA1(SHA-256)").sign_message(message, rng);
    return Botan::PK_Verifier(certified, "EMSA1(SHA-256)").verify_message(message, signature);
}

}  // namespace pnc::test
