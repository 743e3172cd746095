/*
 * Looks up a public key object on the token by label and rebuilds it as a plain Botan key from its
 * curve domain and public point.
 */
#include "tests/crypto/TokenPublicKey.h"

#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_ECDSA_PublicKey.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::pnc_common {

std::unique_ptr<Botan::ECDSA_PublicKey> TokenPublicKey(const provisioning::FreshToken& token,
                                                       const std::string& label) {
    const std::string pin = token.Pin();
    provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
    Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PublicKey);
    search.add_label(label);
    Botan::PKCS11::ObjectFinder finder(session.Get(), search);
    // at(0) throws when no public key carries the label, so a missing key never comes back as a
    // null pointer.
    const auto handle = finder.find(1).at(0);
    finder.finish();
    const Botan::PKCS11::PKCS11_ECDSA_PublicKey key(session.Get(), handle);
    return std::make_unique<Botan::ECDSA_PublicKey>(key.domain(), key.public_point());
}

}  // namespace pnc::pnc_common
