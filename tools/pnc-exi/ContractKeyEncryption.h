#pragma once

#include <botan/ecc_key.h>
#include <botan/rng.h>

#include <cstdint>
#include <vector>

namespace pnc::tools {

// A contract private key as a CertificateInstallationRes carries it.
struct EncryptedContractKey {
    std::vector<std::uint8_t> dh_public_key;  // the ephemeral public key, an uncompressed P-256 point
    std::vector<std::uint8_t> encrypted_key;  // IV || AES-128-CBC ciphertext of the 32-octet scalar
};

// The backend's side of the contract key transport of ISO 15118-2: an
// ephemeral ECDH key pair on P-256, the shared secret Z with the vehicle's
// public key, the concatenation KDF with SHA-256 (counter 00 00 00 01, then Z,
// then AlgorithmID 01, PartyUInfo "U", PartyVInfo "V"; the first 16 octets are
// the AES key), and AES-128-CBC without padding under a random IV that goes in
// front of the ciphertext.
class ContractKeyEncryption {
public:
    // Throws std::invalid_argument when either key is not on P-256.
    static EncryptedContractKey Encrypt(const Botan::EC_PublicKey& vehicle_key, const Botan::EC_PrivateKey& contract_key,
                                        Botan::RandomNumberGenerator& rng);
};

}  // namespace pnc::tools
