#pragma once

#include <botan/ecdsa.h>
#include <botan/pk_keys.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/crypto/OpensslCli.h"

namespace pnc::pnc_common {

// A contract private key as a CertificateInstallationRes carries it.
struct EncryptedContractKey {
    std::vector<std::uint8_t> peer_point;     // the ephemeral public key, uncompressed
    std::vector<std::uint8_t> encrypted_key;  // IV || AES-128-CBC ciphertext of the scalar
};

// The backend's side, done by the OpenSSL command line: a fresh ephemeral
// key, ECDH with the vehicle's public key, the concatenation KDF (SSKDF,
// SHA-256, info 01 55 56) and AES-128-CBC without padding. Throws when a
// command fails.
EncryptedContractKey EncryptContractKey(const OpensslCli& openssl, const Botan::Public_Key& vehicle_key,
                                        const Botan::ECDSA_PrivateKey& contract_key);

// The vehicle's side, done by the OpenSSL command line: ECDH of the vehicle
// key with the peer point, the same KDF and AES-128-CBC decryption without
// padding. Gives the decrypted octets (the contract key's scalar). Throws when
// a command fails.
std::vector<std::uint8_t> DecryptContractKey(const OpensslCli& openssl, const Botan::ECDSA_PrivateKey& vehicle_key,
                                             const EncryptedContractKey& encrypted);

// The "Key = value" lines of tests/data/crypto/everest-capture/vector.txt.
std::map<std::string, std::string> EverestVector();
// The path of a file of tests/data/crypto/everest-capture.
std::string EverestFile(const std::string& name);
// The capture's OEM provisioning key (the vehicle key its contract key was
// encrypted for), decrypted by the OpenSSL command line. Throws on failure.
std::unique_ptr<Botan::ECDSA_PrivateKey> EverestOemKey(const OpensslCli& openssl);

}  // namespace pnc::pnc_common
