/*
 * Fills the base template in its constructor with copies of the curve parameters and the scalar,
 * so the caller's buffers need not outlive the call.
 */
#include "platform/pkcs11/EC_PrivateKeyImportProperties.h"

namespace Botan::PKCS11 {

EC_PrivateKeyImportProperties::EC_PrivateKeyImportProperties(const std::vector<uint8_t>& ec_params,
                                                             const secure_vector<uint8_t>& value)
    : AttributeContainer(ObjectClass::PrivateKey) {
    add_numeric(CKA_KEY_TYPE, CKK_EC);
    add_binary(CKA_EC_PARAMS, ec_params);
    add_binary(CKA_VALUE, value);
}

}  // namespace Botan::PKCS11
