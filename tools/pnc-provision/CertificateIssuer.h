#pragma once

#include <botan/asn1_obj.h>
#include <botan/key_constraint.h>
#include <botan/pk_keys.h>
#include <botan/pkix_types.h>
#include <botan/rng.h>
#include <botan/x509cert.h>

#include <botan/bigint.h>

#include <cstddef>
#include <optional>
#include <string>

namespace pnc::provisioning {

// What a certificate of the test PKI says about its subject.
struct CertificateProfile {
    Botan::X509_DN subject;
    bool is_ca = false;
    std::size_t path_limit = 0;
    Botan::Key_Constraints usage = Botan::NO_CONSTRAINTS;
    Botan::X509_Time not_before;
    Botan::X509_Time not_after;
    // Random (eight octets, positive) when not given.
    std::optional<Botan::BigInt> serial;
};

// Makes ECDSA-with-SHA-256 certificates with basic constraints, key usage
// (both critical) and key identifiers, for tests and demos.
class CertificateIssuer {
public:
    explicit CertificateIssuer(Botan::RandomNumberGenerator& rng);

    Botan::X509_Certificate SelfSign(const CertificateProfile& profile, const Botan::Private_Key& key) const;
    Botan::X509_Certificate Issue(const CertificateProfile& profile, const Botan::Public_Key& subject_key,
                                  const Botan::X509_Certificate& issuer, const Botan::Private_Key& issuer_key) const;

    // A subject of common name, organisation, country and domainComponent
    // ("V2G", "CPO", "CPS", "MO", "OEM"); an empty part is left out.
    static Botan::X509_DN Subject(const std::string& common_name, const std::string& domain_component,
                                  const std::string& organization = "PnC Test", const std::string& country = "DE");

private:
    Botan::X509_Certificate Make(const CertificateProfile& profile, const Botan::Public_Key& subject_key,
                                 const Botan::X509_DN& issuer_dn, const std::vector<uint8_t>& authority_key_id,
                                 const Botan::Private_Key& signing_key) const;

    Botan::RandomNumberGenerator& m_rng;
};

}  // namespace pnc::provisioning
