#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/pnc-provision/FreshToken.h"

namespace pnc::bench {

// The backend's side in software: the token's test PKI contract key encrypted
// for its vehicle key with ECDH, the ISO 15118-2 KDF and AES-128-CBC. Gives
// the ephemeral public point and IV || ciphertext.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> EncryptContractKey(
    const provisioning::FreshToken& token);

}  // namespace pnc::bench
