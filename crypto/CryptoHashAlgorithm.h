#pragma once

#include <cstdint>

namespace pnc::pnc_utilities::cryptolib_objects {

// Selects the Botan padding handed to a signer or verifier; the system itself
// signs and verifies with E_HASH_EMSA1_SHA256 and E_HASH_RAW only.
enum class CRYPTO_HASH_ALGORITHM : std::uint8_t {
    E_HASH_EMSA1_SHA256 = 1,          // "EMSA1(SHA-256)": ECDSA over SHA-256
    E_HASH_EMSA3_SHA256 = 2,          // "EMSA3(SHA-256)"
    E_HASH_EMSA1_SHA1 = 3,            // "EMSA1(SHA-1)"
    E_HASH_EMSA2_SHA1 = 4,            // "EMSA2(SHA-1)"
    E_HASH_EMSA3_SHA1 = 5,            // "EMSA3(SHA-1)"
    E_HASH_EMSA4_SHA1 = 6,            // "EMSA4(SHA-1)"
    E_HASH_EMSA_PKCS1_V1_5_SHA1 = 7,  // "EMSA-PKCS1-v1_5(SHA-1)"
    E_HASH_RAW = 8,                   // "Raw": the data is signed as it is
};

}  // namespace pnc::pnc_utilities::cryptolib_objects
