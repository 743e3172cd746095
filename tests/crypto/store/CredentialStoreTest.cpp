/*
 * Builds the surroundings of the credential store tests and lets a test change what the store
 * meets next: the token's contents, the authentic time or the token label in the environment. None
 * of these helpers refreshes the store, so a change to the token or the time shows in its state
 * only after StartUp or another refresh. The label and the info dispatcher belong to the whole
 * process and would otherwise carry over from one test to the next.
 */
#include "tests/crypto/store/CredentialStoreTest.h"

#include <botan/hash.h>

#include <cstdlib>

#include "app/CommonInfoDispatcher.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/Provisioner.h"

namespace pnc::store_test {

namespace {

using pnc::pnc_common::CertificateFactory;
using provisioning::CertificateIssuer;

// The validity runs from 2020 to the end of 2049, the last year a two-digit UTCTime can express,
// since 50 and above mean 19xx. So 2030 lies inside it and 2055 after it.
const Botan::X509_Time kPkiNotBefore = CertificateFactory::Utc("200101000000Z");
const Botan::X509_Time kPkiNotAfter = CertificateFactory::Utc("491231235959Z");

}  // namespace

const AuthenticTime CredentialStoreTest::kInsideValidity{2030, 6, 1, 12, 0, 0};
const AuthenticTime CredentialStoreTest::kAfterValidity{2055, 1, 1, 0, 0, 0};

// Members are built in the order of the header, so the token is ready and the log capture is
// listening before the wrapper and the store are made.
CredentialStoreTest::CredentialStoreTest()
    : authentic_time(pnc::pnc_common::FixedAuthenticTime::Install(kInsideValidity)),
      wrapper(std::make_shared<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>()),
      store(std::make_unique<Store>(wrapper)) {}

CredentialStoreTest::~CredentialStoreTest() {
    pnc::pnc_common::info_dispatcher::CommonInfoDispatcher::instance().ResetForTests();
}

void CredentialStoreTest::StartUp(Store& store) {
    store.BuildAndCheck_InitTrustAnchor();
    store.BuildAndCheck_CertificatesX();
    store.BuildAndCheck_ContractsX();
    store.BuildAndCheck_VehicleData();
    store.RefreshData_InitTrustAnchor();
    // Only this refresh is told to read the inventory; the contract and vehicle refreshes after it
    // pass false and use what it read, so it has to come before them.
    store.RefreshData_CertificatesX(true);
    store.RefreshData_ContractsX(false);
    store.RefreshData_VehicleCrt(false);
    store.ResetAuthenticationInterrogationManagementX();
}

void CredentialStoreTest::SetAuthenticTime(std::optional<AuthenticTime> time) {
    authentic_time = pnc::pnc_common::FixedAuthenticTime::Install(time);
}

// The 1 makes setenv replace a label that is already set. The change outlasts the call, so a test
// undoes it with MakeTokenReachable.
void CredentialStoreTest::MakeTokenUnreachable() { ::setenv("PNC_TOKEN_LABEL", "unreachable", 1); }

void CredentialStoreTest::MakeTokenReachable() {
    ::setenv("PNC_TOKEN_LABEL", provisioning::Provisioner::kTokenLabel.c_str(), 1);
}

std::vector<std::uint8_t> CredentialStoreTest::Der(provisioning::PkiRole role) const {
    return token.Pki().Certificate(role).BER_encode();
}

// Slot indexes start at 0 and the names at 1: V2G slot 0 gets "V2G Root CA 1".
Botan::X509_Certificate CredentialStoreTest::SeedDistinctRoot(bool v2g, int slot_index) const {
    const auto subject = CertificateIssuer::Subject(
        (v2g ? "V2G Root CA " : "PE Root CA ") + std::to_string(slot_index + 1), v2g ? "V2G" : "CPO");
    const auto certificate = certificates.SelfSigned(subject, kPkiNotBefore, kPkiNotAfter).certificate;
    token.SeedRootCertificate(v2g, slot_index, certificate);
    return certificate;
}

Botan::X509_Certificate CredentialStoreTest::ExpiredCertificate(const std::string& common_name) const {
    return certificates
        .SelfSigned(CertificateIssuer::Subject(common_name, "V2G"), CertificateFactory::Utc("200101000000Z"),
                    CertificateFactory::Utc("201231235959Z"))
        .certificate;
}

// Twelve units of 66 or 67 characters make 794 characters of text. A self-signed certificate
// carries its name twice, as subject and as issuer, so the encoding is far longer than 800 octets.
Botan::X509_Certificate CredentialStoreTest::OversizedCertificate(const std::string& common_name) const {
    Botan::X509_DN subject = CertificateIssuer::Subject(common_name, "OEM");
    for (int unit = 0; unit < 12; ++unit) {
        subject.add_attribute("X520.OrganizationalUnit", "Padding unit " + std::to_string(unit) +
                                                             " that makes the encoding longer than the store reads");
    }
    return certificates.SelfSigned(subject, kPkiNotBefore, kPkiNotAfter).certificate;
}

std::vector<std::uint8_t> CredentialStoreTest::Fingerprint(const Botan::X509_Certificate& certificate) {
    const auto digest = Botan::HashFunction::create_or_throw("SHA-1")->process(certificate.BER_encode());
    return std::vector<std::uint8_t>(digest.begin(), digest.end());
}

}  // namespace pnc::store_test
