/*
 * Creates X.509 certificates from a profile, either self-signed or signed by an issuer. SelfSign()
 * and Issue() differ only in the issuer name, authority key identifier and signing key they pass
 * to Make(), which assembles the extensions and signs. The random generator is held by reference
 * and must outlive the issuer.
 */
#include "tools/pnc-provision/CertificateIssuer.h"

#include <botan/bigint.h>
#include <botan/pubkey.h>
#include <botan/x509_ca.h>
#include <botan/x509_ext.h>

#include <memory>

namespace pnc::provisioning {

namespace {
const Botan::OID kDomainComponent("0.9.2342.19200300.100.1.25");
}

CertificateIssuer::CertificateIssuer(Botan::RandomNumberGenerator& rng) : m_rng(rng) {}

// Empty parts are left out of the name instead of being added as empty attributes.
Botan::X509_DN CertificateIssuer::Subject(const std::string& common_name, const std::string& domain_component,
                                          const std::string& organization, const std::string& country) {
    Botan::X509_DN subject;
    if (!common_name.empty()) {
        subject.add_attribute("X520.CommonName", common_name);
    }
    if (!organization.empty()) {
        subject.add_attribute("X520.Organization", organization);
    }
    if (!country.empty()) {
        subject.add_attribute("X520.Country", country);
    }
    if (!domain_component.empty()) {
        // The string type is given explicitly because a domain component is an IA5String.
        subject.add_attribute(kDomainComponent, Botan::ASN1_String(domain_component, Botan::IA5_STRING));
    }
    return subject;
}

Botan::X509_Certificate CertificateIssuer::SelfSign(const CertificateProfile& profile,
                                                    const Botan::Private_Key& key) const {
    // The subject doubles as issuer, and the empty key identifier makes Make() leave out the
    // authority extension.
    return Make(profile, key, profile.subject, {}, key);
}

Botan::X509_Certificate CertificateIssuer::Issue(const CertificateProfile& profile,
                                                 const Botan::Public_Key& subject_key,
                                                 const Botan::X509_Certificate& issuer,
                                                 const Botan::Private_Key& issuer_key) const {
    // Name and key identifier are taken from the issuer's certificate, so the new certificate's
    // issuer fields match it. The caller must pass the private key belonging to that certificate;
    // it is not compared here.
    return Make(profile, subject_key, issuer.subject_dn(), issuer.subject_key_id(), issuer_key);
}

Botan::X509_Certificate CertificateIssuer::Make(const CertificateProfile& profile,
                                                const Botan::Public_Key& subject_key,
                                                const Botan::X509_DN& issuer_dn,
                                                const std::vector<uint8_t>& authority_key_id,
                                                const Botan::Private_Key& signing_key) const {
    Botan::Extensions extensions;
    // The extension list takes ownership of the objects made with new. The flag true marks this
    // one as critical.
    extensions.add(new Botan::Cert_Extension::Basic_Constraints(profile.is_ca, profile.path_limit),
                   true);
    if (profile.usage != Botan::NO_CONSTRAINTS) {
        extensions.add(new Botan::Cert_Extension::Key_Usage(profile.usage), true);
    }
    extensions.add(new Botan::Cert_Extension::Subject_Key_ID(subject_key.public_key_bits(), "SHA-1"));
    if (!authority_key_id.empty()) {
        extensions.add(new Botan::Cert_Extension::Authority_Key_ID(authority_key_id));
    }
    Botan::AlgorithmIdentifier signature_algorithm;
    // Also fills signature_algorithm, which make_cert() needs below, so this call has to come
    // first.
    const auto signer =
        Botan::X509_Object::choose_sig_format(signature_algorithm, signing_key, m_rng, "SHA-256", "");
    // Positive, never zero and always eight octets long.
    const Botan::BigInt serial = profile.serial ? *profile.serial
                                                : Botan::BigInt::random_integer(m_rng, Botan::BigInt::power_of_2(62),
                                                                                Botan::BigInt::power_of_2(63));
    return Botan::X509_CA::make_cert(signer.get(), m_rng, serial, signature_algorithm, subject_key.subject_public_key(),
                                     profile.not_before, profile.not_after, issuer_dn, profile.subject, extensions);
}

}  // namespace pnc::provisioning
