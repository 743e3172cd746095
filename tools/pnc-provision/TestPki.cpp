#include "tools/pnc-provision/TestPki.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <botan/data_src.h>
#include <botan/ec_group.h>
#include <botan/pkcs8.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::provisioning {

namespace {

struct RoleProfile {
    PkiRole role;
    PkiRole issuer;  // the role itself for a root
    const char* common_name;
    const char* domain_component;
    bool is_ca;
    std::size_t path_limit;
    Botan::Key_Constraints usage;
    // Token folders made before the role existed lack it.
    bool added_later = false;
};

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
     Botan::DIGITAL_SIGNATURE, true},
};

std::string PathOf(const std::string& directory, PkiRole role, const char* suffix) {
    return directory + "/" + PkiRoleName(role) + suffix;
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        throw std::runtime_error("cannot write " + path);
    }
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
    Botan::X509_Certificate certificate =
        profile.issuer == profile.role
            ? CertificateIssuer(rng).SelfSign(TestPki::Profile(profile.role), *key)
            : pki.IssueAs(profile.role, TestPki::Profile(profile.role), *key, rng);
    return TestPki::Entry{std::move(certificate), std::move(key)};
}

void SaveEntry(const std::string& directory, PkiRole role, const TestPki::Entry& entry) {
    const auto der = entry.certificate.BER_encode();
    WriteFile(PathOf(directory, role, ".der"), std::string(der.begin(), der.end()), 0644);
    WriteFile(PathOf(directory, role, ".key.pem"), Botan::PKCS8::PEM_encode(*entry.key), 0600);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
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

TestPki TestPki::Load(const std::string& directory) { return Read(directory, nullptr, nullptr); }

TestPki TestPki::LoadCompleting(const std::string& directory, Botan::RandomNumberGenerator& rng,
                                std::vector<PkiRole>& issued) {
    return Read(directory, &rng, &issued);
}

TestPki TestPki::Read(const std::string& directory, Botan::RandomNumberGenerator* rng, std::vector<PkiRole>* issued) {
    TestPki pki;
    for (const auto& profile : kProfiles) {
        const PkiRole role = profile.role;
        const bool absent =
            !Exists(PathOf(directory, role, ".der")) && !Exists(PathOf(directory, role, ".key.pem"));
        if (rng != nullptr && profile.added_later && absent) {
            Entry entry = Issue(profile, pki, *rng);
            SaveEntry(directory, role, entry);
            pki.m_entries.emplace(role, std::move(entry));
            issued->push_back(role);
            continue;
        }
        try {
            Botan::X509_Certificate certificate(PathOf(directory, role, ".der"));
            Botan::DataSource_Stream source(PathOf(directory, role, ".key.pem"));
            std::shared_ptr<Botan::Private_Key> loaded = Botan::PKCS8::load_key(source);
            auto key = std::dynamic_pointer_cast<Botan::ECDSA_PrivateKey>(loaded);
            if (!key) {
                throw std::runtime_error("not an ECDSA key");
            }
            pki.m_entries.emplace(role, Entry{std::move(certificate), std::move(key)});
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot read the test PKI role " + PkiRoleName(role) + " in " + directory +
                                     ": " + e.what());
        }
    }
    return pki;
}

void TestPki::Save(const std::string& directory) const {
    for (const auto& [role, entry] : m_entries) {
        SaveEntry(directory, role, entry);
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
    return CertificateIssuer(rng).Issue(profile, subject_key, Certificate(issuer), Key(issuer));
}

const TestPki::Entry& TestPki::Get(PkiRole role) const { return m_entries.at(role); }

}  // namespace pnc::provisioning
