#pragma once

#include <cstdint>
#include <vector>

#include "platform/pkcs11/AttributeContainer.h"

namespace Botan::PKCS11 {

// Template of an EC private key object made from a scalar: class, key type
// EC and the DER curve parameters. The caller adds label, token and usage
// flags; whoever holds the scalar adds it as CKA_VALUE (kept in the
// container's secure memory) just before the object is created.
class EC_PrivateKeyUnwrapProperties : public AttributeContainer {
public:
    // Throws when the parameters name no curve.
    explicit EC_PrivateKeyUnwrapProperties(const std::vector<uint8_t>& ec_params);

    // Octets of a private scalar of the curve.
    std::size_t scalar_length() const { return m_scalar_length; }

private:
    std::size_t m_scalar_length;
};

}  // namespace Botan::PKCS11
