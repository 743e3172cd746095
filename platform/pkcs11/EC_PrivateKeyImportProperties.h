#pragma once

#include <botan/secmem.h>

#include <cstdint>
#include <vector>

#include "platform/pkcs11/AttributeContainer.h"

namespace Botan::PKCS11 {

// Template of an EC private key object made from a known scalar: class, key
// type EC, the DER curve parameters and the scalar (CKA_VALUE, kept in
// secure memory); every further attribute is added by the caller.
class EC_PrivateKeyImportProperties : public AttributeContainer {
public:
    EC_PrivateKeyImportProperties(const std::vector<uint8_t>& ec_params, const secure_vector<uint8_t>& value);
};

}  // namespace Botan::PKCS11
