/*
 * Prefills a private key template and takes the scalar length from the order of the curve: 32
 * octets for P-256, for example.
 */
#include "platform/pkcs11/EC_PrivateKeyUnwrapProperties.h"

#include <botan/ec_group.h>

namespace Botan::PKCS11 {

EC_PrivateKeyUnwrapProperties::EC_PrivateKeyUnwrapProperties(const std::vector<uint8_t>& ec_params)
    : AttributeContainer(ObjectClass::PrivateKey), m_scalar_length(EC_Group(ec_params).get_order_bytes()) {
    add_numeric(CKA_KEY_TYPE, CKK_EC);
    add_binary(CKA_EC_PARAMS, ec_params);
}

}  // namespace Botan::PKCS11
