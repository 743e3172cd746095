/*
 * Issues certificates with a chosen subject, validity, serial number or issuer, each for a newly
 * generated key pair. The public methods only pick the signer and pass it to Make, which fills the
 * profile and either has it signed by that issuer or self-signs it. The new key is returned with
 * the certificate, so a result can itself sign the next one.
 */
#include "tests/crypto/CertificateFactory.h"

#include <botan/ec_group.h>
#include <botan/system_rng.h>

#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::pnc_common {

// UTCTime has a two-digit year: 49 means 2049 and 50 means 1950, so the 491231235959Z used below
// is the latest second it can express.
Botan::X509_Time CertificateFactory::Utc(const std::string& text) { return Botan::X509_Time(text, Botan::UTC_TIME); }

CertificateFactory::Issued CertificateFactory::Issue(provisioning::PkiRole issuer, const Botan::X509_DN& subject,
                                                     bool is_ca, const Botan::X509_Time& not_before,
                                                     const Botan::X509_Time& not_after) const {
    return Make(subject, is_ca, not_before, not_after, &m_pki.Certificate(issuer), &m_pki.Key(issuer));
}

CertificateFactory::Issued CertificateFactory::Issue(const Issued& issuer, const Botan::X509_DN& subject, bool is_ca,
                                                     const Botan::X509_Time& not_before,
                                                     const Botan::X509_Time& not_after) const {
    // The key is only borrowed for the call; the issuer must still hold one, as Make dereferences
    // it.
    return Make(subject, is_ca, not_before, not_after, &issuer.certificate, issuer.key.get());
}

CertificateFactory::Issued CertificateFactory::SelfSigned(const Botan::X509_DN& subject,
                                                          const Botan::X509_Time& not_before,
                                                          const Botan::X509_Time& not_after) const {
    // The null issuer is what makes Make self-sign; such a certificate is always a CA.
    return Make(subject, true, not_before, not_after, nullptr, nullptr);
}

CertificateFactory::Issued CertificateFactory::WithSerial(const Botan::X509_DN& subject,
                                                          const Botan::BigInt& serial) const {
    const provisioning::PkiRole root = provisioning::PkiRole::V2gRootCa;
    return Make(subject, false, Utc("200101000000Z"), Utc("491231235959Z"), &m_pki.Certificate(root), &m_pki.Key(root),
                serial);
}

// The issuer and its key must be given together or both be null: only the certificate pointer is
// tested before both are dereferenced.
CertificateFactory::Issued CertificateFactory::Make(const Botan::X509_DN& subject, bool is_ca,
                                                    const Botan::X509_Time& not_before,
                                                    const Botan::X509_Time& not_after,
                                                    const Botan::X509_Certificate* issuer,
                                                    const Botan::Private_Key* issuer_key,
                                                    std::optional<Botan::BigInt> serial) const {
    Botan::System_RNG rng;
    auto key = std::make_shared<Botan::ECDSA_PrivateKey>(rng, Botan::EC_Group("secp256r1"));
    provisioning::CertificateProfile profile;
    profile.subject = subject;
    profile.is_ca = is_ca;
    profile.path_limit = is_ca ? 2 : 0;
    // A CA may sign certificates and revocation lists, a leaf only data.
    profile.usage = is_ca ? Botan::Key_Constraints(Botan::KEY_CERT_SIGN | Botan::CRL_SIGN) : Botan::DIGITAL_SIGNATURE;
    profile.not_before = not_before;
    profile.not_after = not_after;
    // Empty unless the call came through WithSerial.
    profile.serial = std::move(serial);
    const provisioning::CertificateIssuer maker(rng);
    Botan::X509_Certificate certificate =
        issuer != nullptr ? maker.Issue(profile, *key, *issuer, *issuer_key) : maker.SelfSign(profile, *key);
    return Issued{std::move(certificate), std::move(key)};
}

}  // namespace pnc::pnc_common
