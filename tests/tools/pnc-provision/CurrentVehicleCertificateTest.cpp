// Which vehicle certificate a backend reads from a token folder: the one of
// the label set the process works with, before, during and after a renewal.
#include <gtest/gtest.h>

#include <botan/system_rng.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/Provisioner.h"

namespace pnc::provisioning {
namespace {

using Botan::PKCS11::ObjectClass;

// A renewal's new certificate arrived on the token: the certificate 5_7d for
// the key pair 5_8d, 5_9d made for the request.
Botan::X509_Certificate Arrive(const FreshToken& token, int digit) {
    Botan::System_RNG rng;
    const Botan::ECDSA_PrivateKey key = token.SeedTemporaryKeyPair(digit);
    const Botan::X509_Certificate certificate =
        token.Pki().IssueAs(PkiRole::Vehicle, TestPki::Profile(PkiRole::Vehicle), key, rng);
    token.AddCertificate("5_7" + std::to_string(digit), certificate);
    return certificate;
}

// A renewal's end: the new certificate stays, the request's public key goes.
Botan::X509_Certificate Renew(const FreshToken& token, int digit) {
    const Botan::X509_Certificate certificate = Arrive(token, digit);
    token.Remove("5_9" + std::to_string(digit), ObjectClass::PublicKey);
    return certificate;
}

struct Layout {
    const char* name;
    // Seeds the token; gives the certificate the process works with.
    std::function<Botan::X509_Certificate(const FreshToken&)> seed;
};

const Layout kLayouts[] = {
    {"SeededVehicle",
     [](const FreshToken& token) {
         token.SeedVehicle(0);
         return token.Pki().Certificate(PkiRole::Vehicle);
     }},
    {"RenewalRequested",
     [](const FreshToken& token) {
         token.SeedVehicle(0);
         token.SeedTemporaryKeyPair(1);
         return token.Pki().Certificate(PkiRole::Vehicle);
     }},
    // Until the old set is removed, the request's public key keeps the old set current.
    {"RenewalArriving",
     [](const FreshToken& token) {
         token.SeedVehicle(0);
         Arrive(token, 1);
         return token.Pki().Certificate(PkiRole::Vehicle);
     }},
    {"Renewed", [](const FreshToken& token) { return Renew(token, 1); }},
    {"RenewedAndTheNextRenewalArriving",
     [](const FreshToken& token) {
         const Botan::X509_Certificate renewed = Renew(token, 1);
         Arrive(token, 0);
         return renewed;
     }},
};

class CurrentVehicleCertificateTest : public ::testing::TestWithParam<Layout> {};

TEST_P(CurrentVehicleCertificateTest, IsTheCertificateOfTheSetTheProcessWorksWith) {
    FreshToken token;
    const Botan::X509_Certificate expected = GetParam().seed(token);
    const std::string& folder = token.ProvisioningDirectory();
    EXPECT_EQ(Provisioner(folder).VehicleCertificate().BER_encode(), expected.BER_encode());
}

INSTANTIATE_TEST_SUITE_P(Layouts, CurrentVehicleCertificateTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(CurrentVehicleCertificate, ATokenWithoutOneSaysSo) {
    FreshToken token;
    const std::string& folder = token.ProvisioningDirectory();
    try {
        Provisioner(folder).VehicleCertificate();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the token holds no vehicle certificate (5_70)");
    }
    try {
        Provisioner(token.Directory()).VehicleCertificate();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // The token's data folder, which holds its token folder.
        EXPECT_EQ(error.what(), token.Directory() +
                                    " is a pnc-app data folder (it holds Key_Value_Port.json or token/softhsm2.conf), "
                                    "not a token folder: its token folder is " +
                                    token.Directory() + "/token");
    }
}

}  // namespace
}  // namespace pnc::provisioning
