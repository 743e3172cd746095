#pragma once

#include <botan/ecdsa.h>
#include <botan/rng.h>
#include <botan/x509cert.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/PkiRole.h"

namespace pnc::provisioning {

// A complete test PKI on P-256 with SHA-256 signatures, valid from
// 2020-01-01 to 2049-12-31. Throws std::runtime_error when files cannot be
// written or read.
class TestPki {
public:
    struct Entry {
        Botan::X509_Certificate certificate;
        std::shared_ptr<Botan::ECDSA_PrivateKey> key;
    };

    // The EMAID that the contract certificate carries as its common name.
    static const std::string kContractEmaid;

    static TestPki Generate(Botan::RandomNumberGenerator& rng);
    // Reads what Save wrote: <role>.der and <role>.key.pem per role.
    static TestPki Load(const std::string& directory);
    // A role that LoadCompleting issued anew, and why: an empty reason when
    // both its files were absent.
    struct Reissued {
        PkiRole role;
        std::string reason;
    };

    // Load, except that a role whose files are absent (one added to the test
    // PKI after `directory` was made, or one a cut Save did not reach),
    // cannot be read as a certificate and its key (cut short), or do not fit
    // (a key that is not the certificate's, a certificate its issuer did not
    // sign) is issued from the key of its issuer and saved there, and so is
    // every role below one so issued, whose chain would break otherwise. Appends the roles so issued to
    // `issued`; every other file stays as it was. A file that exists but may
    // not be read is refused as by Load.
    static TestPki LoadCompleting(const std::string& directory, Botan::RandomNumberGenerator& rng,
                                  std::vector<Reissued>& issued);
    // Writes certificates as DER and keys as unencrypted PKCS#8 PEM (mode
    // 0600), issuers before what they signed, each file whole or not at all
    // (ProvisionedFile).
    void Save(const std::string& directory) const;

    // What the certificate of `role` says about its subject (random serial).
    static CertificateProfile Profile(PkiRole role);
    // A certificate of `profile` for `subject_key` signed by the issuer of
    // `role` in this PKI, such as the vehicle certificate for a key from
    // outside or a contract of a backend. Throws std::invalid_argument for a
    // root, which has no issuer but itself.
    Botan::X509_Certificate IssueAs(PkiRole role, const CertificateProfile& profile, const Botan::Public_Key& subject_key,
                                    Botan::RandomNumberGenerator& rng) const;

    const Entry& Get(PkiRole role) const;
    const Botan::X509_Certificate& Certificate(PkiRole role) const { return Get(role).certificate; }
    const Botan::ECDSA_PrivateKey& Key(PkiRole role) const { return *Get(role).key; }

private:
    std::map<PkiRole, Entry> m_entries;
};

}  // namespace pnc::provisioning
