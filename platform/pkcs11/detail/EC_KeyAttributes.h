#pragma once

#include <botan/ec_group.h>
#include <botan/point_gfp.h>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11::detail {

// Reads the EC attributes of a token key object.
class EC_KeyAttributes {
public:
    // The curve of CKA_EC_PARAMS.
    static EC_Group Domain(const Object& key);
    // The point of CKA_EC_POINT (DER OCTET STRING or the plain encoding);
    // throws when it is not on the curve.
    static PointGFp PublicPoint(const Object& key, const EC_Group& domain);
};

}  // namespace Botan::PKCS11::detail
