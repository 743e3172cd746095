/*
 * Runs one chain from a new ephemeral key to the finished ciphertext; the key and the IV are
 * random, so two results for the same token differ.
 */
#include "bench/crypto/SoftwareContractKey.h"

#include <botan/auto_rng.h>
#include <botan/bigint.h>
#include <botan/cipher_mode.h>
#include <botan/ecdh.h>
#include <botan/hash.h>
#include <botan/pubkey.h>

namespace pnc::bench {

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> EncryptContractKey(
    const provisioning::FreshToken& token) {
    using provisioning::PkiRole;
    Botan::AutoSeeded_RNG rng;
    const auto& vehicle = token.Pki().Key(PkiRole::Vehicle);
    const Botan::ECDH_PrivateKey ephemeral(rng, vehicle.domain());
    Botan::PK_Key_Agreement agreement(ephemeral, rng, "Raw");
    const auto shared = agreement.derive_key(0, vehicle.public_point().encode(Botan::PointGFp::UNCOMPRESSED)).bits_of();
    auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
    // A single hash round: the counter 1 in four big-endian bytes, the shared secret, then three
    // fixed bytes. Its 32 bytes of digest cover the 16 the AES key takes.
    sha256->update(std::vector<uint8_t>{0, 0, 0, 1});
    sha256->update(shared);
    sha256->update(std::vector<uint8_t>{0x01, 0x55, 0x56});
    const auto digest = sha256->final();
    auto aes = Botan::Cipher_Mode::create_or_throw("AES-128/CBC/NoPadding", Botan::ENCRYPTION);
    aes->set_key(digest.data(), 16);
    std::vector<std::uint8_t> encrypted = Botan::unlock(rng.random_vec(16));
    aes->start(encrypted);
    // The fixed width keeps leading zero bytes of the scalar and makes exactly two AES blocks,
    // which the mode needs without padding.
    auto scalar = Botan::BigInt::encode_1363(token.Pki().Key(PkiRole::Contract).private_value(), 32);
    aes->finish(scalar);
    encrypted.insert(encrypted.end(), scalar.begin(), scalar.end());
    return {ephemeral.public_value(), encrypted};
}

}  // namespace pnc::bench
