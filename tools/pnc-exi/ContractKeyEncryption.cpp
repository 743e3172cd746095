/*
 * Wraps a contract's private scalar so that only the holder of the vehicle's private key can
 * recover it. One static call makes a fresh ephemeral key pair, derives an AES key from the shared
 * secret and returns the ephemeral public point beside the encrypted scalar. It keeps no state
 * between calls; the caller's generator supplies the ephemeral key and the IV.
 */
#include "tools/pnc-exi/ContractKeyEncryption.h"

#include <botan/bigint.h>
#include <botan/cipher_mode.h>
#include <botan/ecdh.h>
#include <botan/hash.h>
#include <botan/pubkey.h>

#include <stdexcept>

namespace pnc::tools {

namespace {

const Botan::EC_Group& P256() {
    static const Botan::EC_Group group("secp256r1");
    return group;
}

constexpr std::size_t kScalarLength = 32;
constexpr std::size_t kAesKeyLength = 16;
constexpr std::size_t kIvLength = 16;

}  // namespace

EncryptedContractKey ContractKeyEncryption::Encrypt(const Botan::EC_PublicKey& vehicle_key,
                                                    const Botan::EC_PrivateKey& contract_key,
                                                    Botan::RandomNumberGenerator& rng) {
    if (vehicle_key.domain() != P256() || contract_key.domain() != P256()) {
        throw std::invalid_argument("the contract key is encrypted for a P-256 vehicle key only");
    }
    const Botan::ECDH_PrivateKey ephemeral(rng, P256());
    const Botan::PK_Key_Agreement agreement(ephemeral, rng, "Raw");
    const Botan::secure_vector<std::uint8_t> shared =
        agreement.derive_key(0, vehicle_key.public_point().encode(Botan::PointGFp::UNCOMPRESSED)).bits_of();

    auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
    sha256->update(std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01});
    sha256->update(shared);
    sha256->update(std::vector<std::uint8_t>{0x01, 0x55, 0x56});
    const Botan::secure_vector<std::uint8_t> digest = sha256->final();

    auto aes = Botan::Cipher_Mode::create_or_throw("AES-128/CBC/NoPadding", Botan::ENCRYPTION);
    aes->set_key(digest.data(), kAesKeyLength);
    EncryptedContractKey result;
    // The buffer starts as the bare IV, which start() reads from it; the ciphertext is appended
    // later, giving 16 + 32 = 48 octets.
    result.encrypted_key = Botan::unlock(rng.random_vec(kIvLength));
    aes->start(result.encrypted_key);
    // Pads a short scalar with leading zeros to 32 octets, exactly two AES blocks, which is what
    // lets the cipher run without padding.
    Botan::secure_vector<std::uint8_t> scalar = Botan::BigInt::encode_1363(contract_key.private_value(), kScalarLength);
    aes->finish(scalar);
    result.encrypted_key.insert(result.encrypted_key.end(), scalar.begin(), scalar.end());
    result.dh_public_key = ephemeral.public_point().encode(Botan::PointGFp::UNCOMPRESSED);
    return result;
}

}  // namespace pnc::tools
