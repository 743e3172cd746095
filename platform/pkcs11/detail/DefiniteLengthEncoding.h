#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Botan::PKCS11::detail {

// Rewrites BER with indefinite lengths into the same elements with definite
// lengths. Botan 2.19's decoder loses its way in an indefinite length nested
// inside a definite one, so BER is brought into this form before decoding.
// Throws Decoding_Error for truncated or malformed input and for nesting
// deeper than 32 levels.
class DefiniteLengthEncoding {
public:
    static std::vector<uint8_t> Convert(const std::vector<uint8_t>& ber);
};

}  // namespace Botan::PKCS11::detail
