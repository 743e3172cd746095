#pragma once

#include <botan/x509cert.h>

#include <map>
#include <memory>
#include <string>

#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"

namespace pnc::pnc_common {

// What the crypto wrapper found in the token by label and uses again while
// nothing in the token changes: the signing keys (handle and curve) and the
// parsed root certificates of path validation. The wrapper clears it on
// every create, destroy and relabel of a token object and on every new
// connection, whose handles and session are new; the wrapper's operation
// lock guards every use.
//
// Objects changed by someone else while the wrapper is connected are not
// seen; a kept key whose handle the token calls invalid is dropped by the
// wrapper, which then looks the label up again.
class TokenObjectCache {
public:
    using SigningKey = std::shared_ptr<const Botan::PKCS11::PKCS11_ECDSA_PrivateKey>;
    using Certificate = std::shared_ptr<const Botan::X509_Certificate>;

    // Empty when nothing is kept for the label.
    SigningKey SigningKeyOf(const std::string& label) const;
    void KeepSigningKey(const std::string& label, SigningKey key);
    void ForgetSigningKey(const std::string& label);

    // Empty when nothing is kept for the label.
    Certificate RootCertificateOf(const std::string& label) const;
    void KeepRootCertificate(const std::string& label, Certificate certificate);

    void Clear();

private:
    std::map<std::string, SigningKey> m_signing_keys;
    std::map<std::string, Certificate> m_root_certificates;
};

}  // namespace pnc::pnc_common
