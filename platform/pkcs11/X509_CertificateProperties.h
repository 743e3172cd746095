#pragma once

#include <botan/x509cert.h>

#include "platform/pkcs11/AttributeContainer.h"

namespace Botan::PKCS11 {

// Template of an X.509 certificate object: class, certificate type, the DER
// subject name and the DER certificate; label, token, private and id are
// added by the caller.
class X509_CertificateProperties : public AttributeContainer {
public:
    explicit X509_CertificateProperties(const X509_Certificate& certificate);
};

}  // namespace Botan::PKCS11
