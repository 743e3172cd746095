#pragma once

#include <botan/asn1_obj.h>
#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <botan/bigint.h>

#include <memory>
#include <optional>
#include <string>

#include "tools/pnc-provision/TestPki.h"

namespace pnc::pnc_common {

// Certificates beyond the test PKI, for edge cases: chosen validity, subject
// or serial, issued by a role of the test PKI (or by one made here).
class CertificateFactory {
public:
    struct Issued {
        Botan::X509_Certificate certificate;
        std::shared_ptr<Botan::ECDSA_PrivateKey> key;
    };

    explicit CertificateFactory(const provisioning::TestPki& pki) : m_pki(pki) {}

    // "YYMMDDhhmmssZ" as an X.509 UTCTime.
    static Botan::X509_Time Utc(const std::string& text);

    Issued Issue(provisioning::PkiRole issuer, const Botan::X509_DN& subject, bool is_ca,
                 const Botan::X509_Time& not_before, const Botan::X509_Time& not_after) const;
    Issued Issue(const Issued& issuer, const Botan::X509_DN& subject, bool is_ca, const Botan::X509_Time& not_before,
                 const Botan::X509_Time& not_after) const;
    Issued SelfSigned(const Botan::X509_DN& subject, const Botan::X509_Time& not_before,
                      const Botan::X509_Time& not_after) const;
    // A leaf under the V2G root with this subject and serial number, valid
    // 2020 to 2049.
    Issued WithSerial(const Botan::X509_DN& subject, const Botan::BigInt& serial) const;

private:
    Issued Make(const Botan::X509_DN& subject, bool is_ca, const Botan::X509_Time& not_before,
                const Botan::X509_Time& not_after, const Botan::X509_Certificate* issuer,
                const Botan::Private_Key* issuer_key, std::optional<Botan::BigInt> serial = std::nullopt) const;

    const provisioning::TestPki& m_pki;
};

}  // namespace pnc::pnc_common
