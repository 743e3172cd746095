/*
 * Fills a PKCS#11 certificate template from a parsed X.509 certificate, taking the subject name as
 * its original encoded bytes.
 */
#include "platform/pkcs11/X509_CertificateProperties.h"

namespace Botan::PKCS11 {

X509_CertificateProperties::X509_CertificateProperties(const X509_Certificate& certificate)
    : AttributeContainer(ObjectClass::Certificate) {
    add_numeric(CKA_CERTIFICATE_TYPE, CKC_X_509);
    add_binary(CKA_SUBJECT, certificate.raw_subject_dn());
    add_binary(CKA_VALUE, certificate.BER_encode());
}

}  // namespace Botan::PKCS11
