/*
 * Fetches the curve parameters and the public point of a token key and turns them into Botan
 * types. A point is decoded against its curve, so the domain must be known first.
 */
#include "platform/pkcs11/detail/EC_KeyAttributes.h"

#include <botan/ber_dec.h>

namespace Botan::PKCS11::detail {

EC_Group EC_KeyAttributes::Domain(const Object& key) {
    const auto params = key.get_attribute_value(CKA_EC_PARAMS);
    return EC_Group(std::vector<uint8_t>(params.begin(), params.end()));
}

PointGFp EC_KeyAttributes::PublicPoint(const Object& key, const EC_Group& domain) {
    const auto stored = key.get_attribute_value(CKA_EC_POINT);
    const bool plain = !stored.empty() && stored.front() != OCTET_STRING;
    if (plain) {
        return domain.OS2ECP(stored);
    }
    secure_vector<uint8_t> point;
    // verify_end rejects bytes left over after the OCTET STRING.
    BER_Decoder(stored).decode(point, OCTET_STRING).verify_end();
    return domain.OS2ECP(point);
}

}  // namespace Botan::PKCS11::detail
