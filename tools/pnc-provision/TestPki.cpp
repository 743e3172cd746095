/*
 * Issues a fixed set of test certificates with their keys, saves them and reads them back, all
 * driven by the rows of kProfiles. Issuing looks up the signer in the same TestPki that is being
 * filled, so rows are worked through in table order and an issuer has to be entered before what it
 * signs. LoadCompleting joins both ways: it reads what fits and issues the rest.
 */
#include "tools/pnc-provision/TestPki.h"

#include <sys/stat.h>
#include <unistd.h>

#include <botan/data_src.h>
#include <botan/ec_group.h>
#include <botan/pkcs8.h>

#include <set>
#include <stdexcept>
#include <utility>

#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/ProvisionedFile.h"

namespace pnc::provisioning {

namespace {

struct RoleProfile {
    PkiRole role;
    PkiRole issuer;  // the role itself for a root
    // Null for the contract role, where Profile puts kContractEmaid instead.
    const char* common_name;
    const char* domain_component;
    bool is_ca;
    // Falls by one with each CA level: 2 for a root, 1 for its Sub-CA 1, 0 for Sub-CA 2, which may
    // sign end certificates but no further CA.
    std::size_t path_limit;
    Botan::Key_Constraints usage;
};

// Joining the flags with | yields an integer, which has to be cast back to the enumeration.
const Botan::Key_Constraints kCaUsage = Botan::Key_Constraints(Botan::KEY_CERT_SIGN | Botan::CRL_SIGN);
const Botan::Key_Constraints kLeafUsage = Botan::Key_Constraints(Botan::DIGITAL_SIGNATURE | Botan::KEY_AGREEMENT);
const Botan::Key_Constraints kContractUsage =
    Botan::Key_Constraints(Botan::DIGITAL_SIGNATURE | Botan::NON_REPUDIATION | Botan::KEY_AGREEMENT);

// Issuers come before the certificates they sign.
const RoleProfile kProfiles[] = {
    {PkiRole::V2gRootCa, PkiRole::V2gRootCa, "V2G Root CA", "V2G", true, 2, kCaUsage},
    {PkiRole::CpoSubCa1, PkiRole::V2gRootCa, "CPO Sub-CA 1", "CPO", true, 1, kCaUsage},
    {PkiRole::CpoSubCa2, PkiRole::CpoSubCa1, "CPO Sub-CA 2", "CPO", true, 0, kCaUsage},
    {PkiRole::CpsSubCa1, PkiRole::V2gRootCa, "CPS Sub-CA 1", "CPS", true, 1, kCaUsage},
    {PkiRole::CpsSubCa2, PkiRole::CpsSubCa1, "CPS Sub-CA 2", "CPS", true, 0, kCaUsage},
    {PkiRole::CpsLeaf, PkiRole::CpsSubCa2, "CPS Leaf", "CPS", false, 0, Botan::DIGITAL_SIGNATURE},
    {PkiRole::MoRootCa, PkiRole::MoRootCa, "MO Root CA", "MO", true, 2, kCaUsage},
    {PkiRole::MoSubCa1, PkiRole::MoRootCa, "MO Sub-CA 1", "MO", true, 1, kCaUsage},
    {PkiRole::MoSubCa2, PkiRole::MoSubCa1, "MO Sub-CA 2", "MO", true, 0, kCaUsage},
    {PkiRole::Contract, PkiRole::MoSubCa2, nullptr, "MO", false, 0, kContractUsage},
    {PkiRole::OemRootCa, PkiRole::OemRootCa, "OEM Root CA", "OEM", true, 2, kCaUsage},
    {PkiRole::OemRootCa2, PkiRole::OemRootCa2, "OEM Root CA 2", "OEM", true, 2, kCaUsage},
    {PkiRole::OemSubCa1, PkiRole::OemRootCa, "OEM Sub-CA 1", "OEM", true, 1, kCaUsage},
    {PkiRole::OemSubCa2, PkiRole::OemSubCa1, "OEM Sub-CA 2", "OEM", true, 0, kCaUsage},
    {PkiRole::EcuBase, PkiRole::OemSubCa2, "ECU Base", "OEM", false, 0, kLeafUsage},
    {PkiRole::Vehicle, PkiRole::OemSubCa2, "WPNC0000000000001", "OEM", false, 0, kLeafUsage},
    // Under trust anchor root 1_12 through OEM Sub-CA 1, as the backend's signer is.
    {PkiRole::ContainerSigner, PkiRole::OemSubCa1, "Root CA Container Signer", "OEM", false, 0,
     Botan::DIGITAL_SIGNATURE},
};

std::string PathOf(const std::string& directory, PkiRole role, const char* suffix) {
    return directory + "/" + PkiRoleName(role) + suffix;
}

const RoleProfile& ProfileOf(PkiRole role) {
    for (const auto& profile : kProfiles) {
        if (profile.role == role) {
            return profile;
        }
    }
    throw std::invalid_argument("no test PKI role " + PkiRoleName(role));
}

TestPki::Entry Issue(const RoleProfile& profile, const TestPki& pki, Botan::RandomNumberGenerator& rng) {
    auto key = std::make_shared<Botan::ECDSA_PrivateKey>(rng, Botan::EC_Group("secp256r1"));
    // A root signs itself with the key just made. For other roles the signer's entry must already
    // be in `pki`, or the lookup throws.
    Botan::X509_Certificate certificate =
        profile.issuer == profile.role
            ? CertificateIssuer(rng).SelfSign(TestPki::Profile(profile.role), *key)
            : pki.IssueAs(profile.role, TestPki::Profile(profile.role), *key, rng);
    return TestPki::Entry{std::move(certificate), std::move(key)};
}

void SaveEntry(const std::string& directory, PkiRole role, const TestPki::Entry& entry) {
    const auto der = entry.certificate.BER_encode();
    // The certificate goes first. If a run ends before the key is written, the new certificate
    // stands beside an old key or none, and LoadCompleting notices either.
    ProvisionedFile::Write(PathOf(directory, role, ".der"), std::string(der.begin(), der.end()), 0644);
    ProvisionedFile::Write(PathOf(directory, role, ".key.pem"), Botan::PKCS8::PEM_encode(*entry.key), 0600);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Absent, or there to be read: a file that may not be read is no cut one.
bool Readable(const std::string& path) { return !Exists(path) || ::access(path.c_str(), R_OK) == 0; }

TestPki::Entry ReadEntry(const std::string& directory, PkiRole role) {
    // Whatever goes wrong in here leaves as a std::runtime_error, the type LoadCompleting catches
    // to decide that a role must be issued anew.
    try {
        Botan::X509_Certificate certificate(PathOf(directory, role, ".der"));
        Botan::DataSource_Stream source(PathOf(directory, role, ".key.pem"));
        std::shared_ptr<Botan::Private_Key> loaded = Botan::PKCS8::load_key(source);
        // PKCS#8 can hold keys of other algorithms; an RSA key, for example, loads but gives null
        // here.
        auto key = std::dynamic_pointer_cast<Botan::ECDSA_PrivateKey>(loaded);
        if (!key) {
            throw std::runtime_error("not an ECDSA key");
        }
        return TestPki::Entry{std::move(certificate), std::move(key)};
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the test PKI role " + PkiRoleName(role) + " in " + directory + ": " +
                                 e.what());
    }
}

// Why a role's files that were read do not fit together or with their
// issuer's (a run ended between writing a role's two files, or between
// making an issuer anew and the roles below it); empty when they fit.
std::string Misfit(const TestPki::Entry& entry, const TestPki::Entry& issuer, PkiRole issuer_role) {
    if (entry.key->public_key_bits() != entry.certificate.load_subject_public_key()->public_key_bits()) {
        return "its key is not the key of its certificate";
    }
    // For a root the caller passes the entry as its own issuer, so this checks the self-signature.
    if (!entry.certificate.check_signature(*issuer.certificate.load_subject_public_key())) {
        return "its certificate is not signed by " + PkiRoleName(issuer_role);
    }
    return "";
}

}  // namespace

const std::string TestPki::kContractEmaid = "DEPNCC123456789";

TestPki TestPki::Generate(Botan::RandomNumberGenerator& rng) {
    TestPki pki;
    for (const auto& profile : kProfiles) {
        pki.m_entries.emplace(profile.role, Issue(profile, pki, rng));
    }
    return pki;
}

TestPki TestPki::Load(const std::string& directory) {
    TestPki pki;
    for (const auto& profile : kProfiles) {
        pki.m_entries.emplace(profile.role, ReadEntry(directory, profile.role));
    }
    return pki;
}

TestPki TestPki::LoadCompleting(const std::string& directory, Botan::RandomNumberGenerator& rng,
                                std::vector<Reissued>& issued) {
    TestPki pki;
    // Looking at the direct issuer is enough, because the table order carries the effect down. If
    // OemSubCa1 is made anew, OemSubCa2 and ContainerSigner follow, then EcuBase and Vehicle
    // through OemSubCa2, while the MO chain is kept.
    std::set<PkiRole> reissued;
    for (const auto& profile : kProfiles) {
        const PkiRole role = profile.role;
        const std::string certificate = PathOf(directory, role, ".der");
        const std::string key = PathOf(directory, role, ".key.pem");
        // Only true when both files are absent. With one of the two missing, ReadEntry fails below
        // and supplies the reason.
        const bool lacked = !Exists(certificate) && !Exists(key);
        std::string reason;
        // Does not apply to a root, which is its own issuer and is not in the set at this point.
        if (!lacked && reissued.count(profile.issuer) != 0) {
            reason = "its issuer " + PkiRoleName(profile.issuer) + " was made anew";
        } else if (!lacked) {
            try {
                Entry entry = ReadEntry(directory, role);
                reason = Misfit(entry, profile.issuer == role ? entry : pki.Get(profile.issuer), profile.issuer);
                if (reason.empty()) {
                    pki.m_entries.emplace(role, std::move(entry));
                    continue;
                }
            } catch (const std::runtime_error& e) {
                // A file that exists but may not be read could hold a good key, so the error is
                // passed on and nothing is written over it.
                if (!Readable(certificate) || !Readable(key)) {
                    throw;
                }
                reason = e.what();
            }
        }
        Entry entry = Issue(profile, pki, rng);
        // Saved at once, so an issuer reaches the disk before the roles below it. If the run ends
        // in between, the next one finds their certificates not signed by the new key and carries
        // on from there.
        SaveEntry(directory, role, entry);
        pki.m_entries.emplace(role, std::move(entry));
        reissued.insert(role);
        issued.push_back(Reissued{role, reason});
    }
    return pki;
}

void TestPki::Save(const std::string& directory) const {
    for (const auto& profile : kProfiles) {
        SaveEntry(directory, profile.role, Get(profile.role));
    }
}

CertificateProfile TestPki::Profile(PkiRole role) {
    const RoleProfile& role_profile = ProfileOf(role);
    CertificateProfile profile;
    profile.subject = CertificateIssuer::Subject(
        role_profile.common_name != nullptr ? role_profile.common_name : kContractEmaid, role_profile.domain_component);
    profile.is_ca = role_profile.is_ca;
    profile.path_limit = role_profile.path_limit;
    profile.usage = role_profile.usage;
    // This time form has a two-digit year, and X.509 reads 00 to 49 as 2000 to 2049: "20" is 2020,
    // and the end below is the last second of 2049.
    profile.not_before = Botan::X509_Time("200101000000Z", Botan::UTC_TIME);
    profile.not_after = Botan::X509_Time("491231235959Z", Botan::UTC_TIME);
    return profile;
}

Botan::X509_Certificate TestPki::IssueAs(PkiRole role, const CertificateProfile& profile,
                                         const Botan::Public_Key& subject_key, Botan::RandomNumberGenerator& rng) const {
    const PkiRole issuer = ProfileOf(role).issuer;
    if (issuer == role) {
        throw std::invalid_argument("the test PKI role " + PkiRoleName(role) + " is a root");
    }
    // The role only selects the signer; subject, usage and validity come from `profile`, which
    // need not be the one that Profile gives for that role.
    return CertificateIssuer(rng).Issue(profile, subject_key, Certificate(issuer), Key(issuer));
}

// Throws std::out_of_range for a role not entered yet, which is what a table row placed before its
// issuer would run into.
const TestPki::Entry& TestPki::Get(PkiRole role) const { return m_entries.at(role); }

}  // namespace pnc::provisioning
