/*
 * Has the token generate an EC key pair from two templates filled by the caller, with a fault
 * point able to refuse the call when it would store a key on the token.
 */
#include "platform/pkcs11/EC_KeyPairGenerator.h"

#include "platform/faults/WriteFaultPoint.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

std::pair<CK_OBJECT_HANDLE, CK_OBJECT_HANDLE> EC_KeyPairGenerator::generate(Session& session,
                                                                            AttributeContainer& public_template,
                                                                            AttributeContainer& private_template) {
    CK_MECHANISM mechanism{CKM_EC_KEY_PAIR_GEN, nullptr, 0};
    CK_OBJECT_HANDLE public_key = CK_INVALID_HANDLE;
    CK_OBJECT_HANDLE private_key = CK_INVALID_HANDLE;
    // One token object among the two keys makes the call a token write; a pair of session keys
    // bypasses the fault point.
    const bool token = public_template.is_true(CKA_TOKEN) || private_template.is_true(CKA_TOKEN);
    // A refusal becomes CKR_DEVICE_ERROR without a call to the token and takes the same error path
    // as a failure the token reports.
    PKCS11_ReturnError::check(token && pnc::platform::WriteFaultPoint::Refuses()
                                  ? CKR_DEVICE_ERROR
                                  : session.module().functions()->C_GenerateKeyPair(
                                        session.handle(), &mechanism, public_template.data(), public_template.count(),
                                        private_template.data(), private_template.count(), &public_key, &private_key),
                              "C_GenerateKeyPair");
    // Reached only when the check did not throw, so a failed generation is not counted as a write.
    if (token) {
        pnc::platform::WriteFaultPoint::WriteDone();
    }
    return {public_key, private_key};
}

}  // namespace Botan::PKCS11
