/*
 * Gives PKCS#11's login roles as a scoped enum over CK_USER_TYPE.
 */
#pragma once

#include <p11-kit/pkcs11.h>

namespace Botan::PKCS11 {

enum class UserType : CK_USER_TYPE {
    SO = CKU_SO,
    User = CKU_USER,
};

}  // namespace Botan::PKCS11
