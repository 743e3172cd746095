/*
 * Checks the wrapper's certificate handling on a seeded token: path validation against a root
 * stored under a label, the environment type read from names, and the storing and decoding of
 * certificates. The fixture stores the V2G root, which the tests address as 5_21, and fixes the
 * authentic time at noon on 15 June 2030, so validity dates in the tests are to be read against
 * that moment. Chains are passed with the end certificate first and without the root, except where
 * a case adds it on purpose. Results are judged by return values, by output parameters preset to a
 * wrong value and by captured log lines.
 */
#include <gtest/gtest.h>

#include <botan/ec_group.h>
#include <botan/rsa.h>
#include <botan/system_rng.h>

#include <forward_list>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "tests/crypto/CertificateFactory.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tools/pnc-provision/CertificateIssuer.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using provisioning::CertificateIssuer;
using provisioning::FreshToken;
using provisioning::PkiRole;
using Chain = std::vector<Botan::X509_Certificate>;

class PathValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is stored before the wrapper connects, so the session finds it from the start.
        token.SeedRootCertificate(true, 0, Pki().Certificate(PkiRole::V2gRootCa));
        ASSERT_TRUE(wrapper.Connect_tee());
    }
    void TearDown() override { wrapper.Disconnect_tee(); }

    const provisioning::TestPki& Pki() const { return token.Pki(); }
    // End certificate first, then its issuer, then that one's issuer. The root is left out because
    // validation takes it from the token by label.
    Chain ProvisioningChain() const {
        return {Pki().Certificate(PkiRole::CpsLeaf), Pki().Certificate(PkiRole::CpsSubCa2),
                Pki().Certificate(PkiRole::CpsSubCa1)};
    }

    // Held as a member because the dispatcher keeps only a weak reference: if this pointer went
    // away, the time would no longer be answered.
    std::shared_ptr<FixedAuthenticTime> time = FixedAuthenticTime::Install(FixedAuthenticTime::Time{2030, 6, 15, 12, 0, 0});
    FreshToken token;
    // Built on the PKI of the token, so it has to be declared after token.
    CertificateFactory factory{token.Pki()};
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

TEST_F(PathValidationTest, AChainUnderTheStoredRootIsValid) {
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", ProvisioningChain()));
    EXPECT_TRUE(capture.Contains("CheckCrtX509PathValidation - SUCCESSFULLY! - for Root label = 5_21"));
    EXPECT_TRUE(capture.Contains("CheckCrtX509PathValidation  Result = Verified"));
    // This chain ends at the OEM root, not at the V2G root, so it can pass only if the label picks
    // the right root.
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation(
        "1_12", {Pki().Certificate(PkiRole::Vehicle), Pki().Certificate(PkiRole::OemSubCa2),
                 Pki().Certificate(PkiRole::OemSubCa1)}))
        << "the trust anchor's root, found by label";
}

TEST_F(PathValidationTest, AKeptRootReplacedByAnotherIsNotUsed) {
    const Chain vehicle_chain = {Pki().Certificate(PkiRole::Vehicle), Pki().Certificate(PkiRole::OemSubCa2),
                                 Pki().Certificate(PkiRole::OemSubCa1)};
    // The successful check makes the wrapper use the first root, so a copy kept from here would be
    // noticed below. The failing one shows that the vehicle chain does not pass before the
    // exchange.
    ASSERT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", ProvisioningChain()));
    ASSERT_FALSE(wrapper.CheckCrtX509PathValidation("5_21", vehicle_chain));

    // A root container puts another root into the slot.
    ASSERT_TRUE(wrapper.RemoveCrtX509FromStore("5_21"));
    ASSERT_TRUE(wrapper.InstallCARootCertififcates({Pki().Certificate(PkiRole::OemRootCa)}, {"5_21"}));
    // Both results have to flip: the old chain fails and the vehicle chain passes, which a
    // remembered V2G root would turn around.
    EXPECT_FALSE(wrapper.CheckCrtX509PathValidation("5_21", ProvisioningChain()));
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", vehicle_chain));

    // An emptied slot validates nothing.
    ASSERT_TRUE(wrapper.RemoveCrtX509FromStore("5_21"));
    EXPECT_FALSE(wrapper.CheckCrtX509PathValidation("5_21", vehicle_chain));
}

TEST_F(PathValidationTest, RejectedChains) {
    // A complete second hierarchy, valid from 2020 to the end of 2049, so that its chains fail for
    // their root and not for their dates.
    const auto other_root = factory.SelfSigned(CertificateIssuer::Subject("Other Root", "V2G"),
                                               CertificateFactory::Utc("200101000000Z"),
                                               CertificateFactory::Utc("491231235959Z"));
    const auto other_sub = factory.Issue(other_root, CertificateIssuer::Subject("Other Sub-CA", "CPS"), true,
                                         CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("491231235959Z"));
    const auto other_leaf = factory.Issue(other_sub, CertificateIssuer::Subject("Other Leaf", "CPS"), false,
                                          CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("491231235959Z"));
    // Ends at 11:59:59 on 15 June 2030, one second before the fixed time of 12:00:00, which tests
    // the boundary closely.
    const auto expired_sub = factory.Issue(PkiRole::V2gRootCa, CertificateIssuer::Subject("Expired Sub-CA", "CPS"), true,
                                           CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("300615115959Z"));
    // The leaf itself is valid until 2049, so only the intermediate above it can make this chain
    // fail.
    const auto leaf_of_expired = factory.Issue(expired_sub, CertificateIssuer::Subject("Leaf", "CPS"), false,
                                               CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("491231235959Z"));
    // Here it is the other way round: the leaf ended with the start of 2029, while the CAs above
    // it are the ones of the valid provisioning chain.
    const auto expired_leaf = factory.Issue(PkiRole::CpsSubCa2, CertificateIssuer::Subject("Old Leaf", "CPS"), false,
                                            CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("290101000000Z"));
    struct Case {
        const char* name;
        std::string root_label;
        Chain chain;
    };
    // Each row departs from a valid call in one respect. The second row brings its own self-signed
    // root along, which must not make the chain valid, as only the root stored under the label
    // counts.
    const Case cases[] = {
        {"under another root", "5_21", {other_leaf.certificate, other_sub.certificate}},
        {"under another root that the chain includes", "5_21",
         {other_leaf.certificate, other_sub.certificate, other_root.certificate}},
        {"expired intermediate", "5_21", {leaf_of_expired.certificate, expired_sub.certificate}},
        {"expired end certificate", "5_21",
         {expired_leaf.certificate, Pki().Certificate(PkiRole::CpsSubCa2), Pki().Certificate(PkiRole::CpsSubCa1)}},
        {"intermediate missing", "5_21", {Pki().Certificate(PkiRole::CpsLeaf), Pki().Certificate(PkiRole::CpsSubCa2)}},
        {"no root under the label", "5_22", ProvisioningChain()},
        {"empty root label", "", ProvisioningChain()},
        {"empty chain", "5_21", {}},
    };
    for (const auto& c : cases) {
        // Several cases share the label 5_21, so without clearing, the failure line of an earlier
        // case would satisfy the check for a later one.
        capture.Clear();
        EXPECT_FALSE(wrapper.CheckCrtX509PathValidation(c.root_label, c.chain)) << c.name;
        EXPECT_TRUE(capture.Contains("CheckCrtX509PathValidation - FAILLED! - for Root label = " + c.root_label))
            << c.name;
    }
}

TEST_F(PathValidationTest, WithoutAuthenticTimeNoPathIsValid) {
    // Install resets the dispatcher and registers a provider without a time; the assignment then
    // drops the fixture's first provider. The chain is the one that passes in the first test, so
    // the missing time alone causes the failure.
    time = FixedAuthenticTime::Install(std::nullopt);
    EXPECT_FALSE(wrapper.CheckCrtX509PathValidation("5_21", ProvisioningChain()));
}

// Botan's own default would refuse issuer keys below strength 110.
TEST_F(PathValidationTest, IssuerKeysOfStrength80AndMoreAreAccepted) {
    Botan::System_RNG rng;
    // A sub-CA on `issuer_key` under the stored root, with a P-256 leaf under it.
    auto chain_with_issuer_key = [&](const Botan::Private_Key& issuer_key) {
        // One profile serves both certificates: the dates stay, while the CA flag, the usage and
        // the subject are changed before the leaf is issued.
        provisioning::CertificateProfile profile;
        profile.is_ca = true;
        profile.usage = Botan::Key_Constraints(Botan::KEY_CERT_SIGN | Botan::CRL_SIGN);
        profile.not_before = CertificateFactory::Utc("200101000000Z");
        profile.not_after = CertificateFactory::Utc("491231235959Z");
        profile.subject = CertificateIssuer::Subject("Sub-CA " + issuer_key.algo_name(), "CPS");
        const CertificateIssuer issuer(rng);
        // The stored root signs the sub-CA with its own key, so the weak key comes into play only
        // as the signer of the leaf.
        const auto sub = issuer.Issue(profile, issuer_key, Pki().Certificate(PkiRole::V2gRootCa),
                                      Pki().Key(PkiRole::V2gRootCa));
        profile.is_ca = false;
        profile.usage = Botan::DIGITAL_SIGNATURE;
        profile.subject = CertificateIssuer::Subject("Leaf", "CPS");
        // The leaf always gets a P-256 key, which keeps the issuer key the only weak one in the
        // chain.
        const Botan::ECDSA_PrivateKey leaf_key(rng, Botan::EC_Group("secp256r1"));
        return Chain{issuer.Issue(profile, leaf_key, sub, issuer_key), sub};
    };
    const Botan::ECDSA_PrivateKey p160(rng, Botan::EC_Group("secp160r1"));
    const Botan::RSA_PrivateKey rsa1024(rng, 1024);
    const Botan::ECDSA_PrivateKey p192(rng, Botan::EC_Group("secp192r1"));
    // Makes sure that the first key really sits on the limit; with another estimate the check
    // below would not test strength 80.
    ASSERT_EQ(p160.estimated_strength(), 80u);
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", chain_with_issuer_key(p160))) << "strength 80";
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", chain_with_issuer_key(rsa1024))) << "RSA, strength 80";
    EXPECT_TRUE(wrapper.CheckCrtX509PathValidation("5_21", chain_with_issuer_key(p192))) << "strength 96";
}

TEST_F(PathValidationTest, EnvironmentFollowsTheDomainComponentCpo) {
    struct Case {
        const char* name;
        const char* issuer_dc;
        const char* subject_dc;
        bool public_environment;
    };
    // Public needs the exact text "CPO" as domainComponent of either the issuer or the subject.
    // The first two rows have it on one side each, and the third shows that case matters.
    const Case cases[] = {
        {"issuer CPO, subject another", "CPO", "OEM", true},
        {"subject CPO", "V2G", "CPO", true},
        {"lower case", "cpo", "cpo", false},
        {"no CPO", "MO", "MO", false},
    };
    for (const auto& c : cases) {
        const auto issuer = factory.SelfSigned(CertificateIssuer::Subject("Issuer", c.issuer_dc),
                                               CertificateFactory::Utc("200101000000Z"),
                                               CertificateFactory::Utc("491231235959Z"));
        const auto subject = factory.Issue(issuer, CertificateIssuer::Subject("Subject", c.subject_dc), false,
                                           CertificateFactory::Utc("200101000000Z"),
                                           CertificateFactory::Utc("491231235959Z"));
        // Starts as the opposite of the expected value, so a call that leaves it untouched fails
        // the comparison below.
        bool public_environment = !c.public_environment;
        EXPECT_TRUE(wrapper.GetEnvironmentTypeFromX509(subject.certificate.BER_encode(), public_environment)) << c.name;
        EXPECT_EQ(public_environment, c.public_environment) << c.name;
    }
    // "CPO" as another attribute than domainComponent does not count.
    const auto organisation = factory.SelfSigned(CertificateIssuer::Subject("CPO", "MO", "CPO"),
                                                 CertificateFactory::Utc("200101000000Z"),
                                                 CertificateFactory::Utc("491231235959Z"));
    bool public_environment = true;
    EXPECT_TRUE(wrapper.GetEnvironmentTypeFromX509(organisation.certificate.BER_encode(), public_environment));
    EXPECT_FALSE(public_environment);
    EXPECT_TRUE(capture.Contains("GetEnvironmentTypeFromX509 - SUCCESSFULLY environment type: Private-PE"));

    public_environment = true;
    // 30 00 is an empty SEQUENCE: proper DER, but no certificate. The call must return false and
    // also set the preset true back to false, so that a failure reads as private.
    EXPECT_FALSE(wrapper.GetEnvironmentTypeFromX509({0x30, 0x00}, public_environment));
    EXPECT_FALSE(public_environment);
    EXPECT_TRUE(capture.Contains("GetEnvironmentTypeFromX509 - FAILED environment type: Private-PE"));
}

TEST_F(PathValidationTest, CertificatesAreStoredWithTheirEmaid) {
    ASSERT_TRUE(wrapper.AddNewCrtX509ToStore(Pki().Certificate(PkiRole::Contract), "5_52", "DEPNCC123456789"));
    ASSERT_TRUE(wrapper.AddNewCrtX509ToStore(Pki().Certificate(PkiRole::MoSubCa1), "5_32", ""));
    EXPECT_TRUE(capture.Contains("AddNewCrtX509ToStore_int with labels: 5_52 storing the emaid = DEPNCC123456789"));
    std::vector<std::uint8_t> encoded;
    std::string emaid, common_name, serial;
    ASSERT_TRUE(wrapper.GetX509CrtData_byLabel("5_52", encoded, emaid, common_name, serial));
    EXPECT_EQ(emaid, "DEPNCC123456789");
    // Cleared so that the EMAID read for 5_52 cannot carry over into the check for 5_32.
    emaid.clear();
    ASSERT_TRUE(wrapper.GetX509CrtData_byLabel("5_32", encoded, emaid, common_name, serial));
    EXPECT_TRUE(emaid.empty()) << "a sub-CA certificate has no CKA_ID";
    EXPECT_EQ(encoded, Pki().Certificate(PkiRole::MoSubCa1).BER_encode());

    EXPECT_FALSE(wrapper.AddNewCrtX509ToStore(Pki().Certificate(PkiRole::MoSubCa1), "", ""));
    // The label has a hyphen where the others have an underscore. The next line looks under 5_33
    // to see that it was not stored under the corrected spelling either.
    EXPECT_FALSE(wrapper.AddNewCrtX509ToStore(Pki().Certificate(PkiRole::MoSubCa1), "5-33", ""));
    EXPECT_FALSE(wrapper.CheckIfCertificatePresentInStore_ByLabel("5_33"));
}

TEST_F(PathValidationTest, RootCertificatesAreInstalledOnlyWhenEveryOneHasALabel) {
    const Chain two = {Pki().Certificate(PkiRole::V2gRootCa), Pki().Certificate(PkiRole::MoRootCa)};
    const Chain three = {Pki().Certificate(PkiRole::V2gRootCa), Pki().Certificate(PkiRole::MoRootCa),
                         Pki().Certificate(PkiRole::OemRootCa)};
    // Three certificates and two labels: the call must refuse before it stores the first one,
    // which is why 5_11 is looked up afterwards.
    EXPECT_FALSE(wrapper.InstallCARootCertififcates(three, {"5_11", "5_12"}));
    EXPECT_FALSE(wrapper.CheckIfCertificatePresentInStore_ByLabel("5_11")) << "nothing stored";
    EXPECT_FALSE(wrapper.InstallCARootCertififcates({}, {"5_11"}));
    EXPECT_FALSE(wrapper.InstallCARootCertififcates(two, {}));
    // Two certificates and three labels are accepted. They are paired by position, so 5_12
    // receives the second certificate, the MO root.
    ASSERT_TRUE(wrapper.InstallCARootCertififcates(two, {"5_11", "5_12", "5_13"}));
    std::vector<std::uint8_t> encoded, hash;
    ASSERT_TRUE(wrapper.GetX509CrtDataAndHashValue("5_12", encoded, hash));
    EXPECT_EQ(encoded, Pki().Certificate(PkiRole::MoRootCa).BER_encode());
    EXPECT_FALSE(wrapper.CheckIfCertificatePresentInStore_ByLabel("5_13")) << "surplus labels stay unused";
}

TEST_F(PathValidationTest, DecodingStopsAtTheFirstBadCertificate) {
    // Starts with one certificate, to show that the call replaces the content instead of
    // appending. An empty source counts as success and leaves an empty list.
    std::vector<Botan::X509_Certificate> certificates{Pki().Certificate(PkiRole::Vehicle)};
    EXPECT_TRUE(wrapper.BuildX509CrtFromDataSource({}, certificates));
    EXPECT_TRUE(certificates.empty());
    // The middle entry is a SEQUENCE holding the INTEGER 0, well-formed DER that is no
    // certificate, placed between two good ones.
    const std::forward_list<std::vector<std::uint8_t>> encoded = {
        Pki().Certificate(PkiRole::Contract).BER_encode(), {0x30, 0x03, 0x02, 0x01, 0x00},
        Pki().Certificate(PkiRole::MoSubCa2).BER_encode()};
    EXPECT_FALSE(wrapper.BuildX509CrtFromDataSource(encoded, certificates));
    // The certificate before the bad one stays in the list although the call fails, and the one
    // after it is not reached; had decoding gone on, the size would be 2.
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0], Pki().Certificate(PkiRole::Contract));
}

}  // namespace
}  // namespace pnc::pnc_common
