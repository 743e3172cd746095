/*
 * Checks what the crypto wrapper reports about certificates: validity against authentic time,
 * encoding and fingerprint, names and serial number, validity period, key identifier, and two
 * conversion helpers. Each test gets a fresh token and a connected wrapper. The factory issues
 * special certificates, the token stores them under a label, and the wrapper reads them back by
 * that label or is handed the certificate itself. Expected values come from the same certificate
 * objects, and log lines caught by the sink show outcomes that the return values do not. Time zone
 * settings are process-wide, so they are undone after each test.
 */
#include <gtest/gtest.h>

#include <botan/hash.h>
#include <botan/hex.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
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

// Berlin's rule (CET, CEST in summer) as a POSIX TZ text, so the test needs no
// zone files.
const char* const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

class CertificateDataTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on an unconnected
    // wrapper.
    void SetUp() override { ASSERT_TRUE(wrapper.Connect_tee()); }
    void TearDown() override {
        wrapper.Disconnect_tee();
        ::unsetenv("TZ");
        ::tzset();
    }

    // Authentic time 2030-06-15 12:00:00 UTC (summer: Berlin is two hours ahead).
    std::shared_ptr<FixedAuthenticTime> time = FixedAuthenticTime::Install(FixedAuthenticTime::Time{2030, 6, 15, 12, 0, 0});
    FreshToken token;
    // Built from token and keeps a reference to the PKI, so token must stay declared before it.
    CertificateFactory factory{token.Pki()};
    // Declared ahead of wrapper, so the sink is there before the wrapper is built and until after
    // it is destroyed.
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

// Both ends of the validity period count as valid, to the second. The Berlin round catches a
// comparison in local time: 12:00:00 UTC would then be taken as 14:00:00, so the first case would
// wrongly be expired and the last one, starting at 12:00:01, wrongly valid.
TEST_F(CertificateDataTest, ValidityIncludesBothBoundarySecondsInAnyTimeZone) {
    struct Case {
        const char* name;
        const char* not_before;
        const char* not_after;
        bool valid;
    };
    const Case cases[] = {
        {"not-after equals authentic time", "300101000000Z", "300615120000Z", true},
        {"not-after one second earlier", "300101000000Z", "300615115959Z", false},
        {"not-before equals authentic time", "300615120000Z", "301231000000Z", true},
        {"not-before one second later", "300615120001Z", "301231000000Z", false},
    };
    for (const char* zone : {"UTC0", kBerlin}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const auto& c : cases) {
            const auto issued = factory.Issue(PkiRole::V2gRootCa, CertificateIssuer::Subject("Leaf", ""), false,
                                              CertificateFactory::Utc(c.not_before), CertificateFactory::Utc(c.not_after));
            // Each case goes through two forms of the check, first with the certificate itself and
            // then with the label it is stored under; both must agree.
            EXPECT_EQ(wrapper.CheckX509CrtValidity(issued.certificate), c.valid) << c.name << " in " << zone;
            token.AddCertificate("5_50", issued.certificate);
            EXPECT_EQ(wrapper.CheckX509CrtValidity(std::string("5_50")), c.valid) << c.name << " in " << zone;
            // All rounds share the label, so the certificate is removed to keep 5_50 naming one
            // certificate at a time.
            token.Remove("5_50", Botan::PKCS11::ObjectClass::Certificate);
        }
    }
    EXPECT_TRUE(capture.Contains("CheckX509CrtValidity_internal target current_time: 2030/06/15 12:00:00 UTC"));
}

// Without an authentic time the check must answer false and not fall back on the system clock. The
// certificate, vector and label forms are each asked, since each is a separate way in.
TEST_F(CertificateDataTest, WithoutAuthenticTimeNothingIsValid) {
    time = FixedAuthenticTime::Install(std::nullopt);
    const auto& valid_by_the_clock = token.Pki().Certificate(PkiRole::V2gRootCa);
    EXPECT_FALSE(wrapper.CheckX509CrtValidity(valid_by_the_clock));
    EXPECT_FALSE(wrapper.CheckX509CrtValidity(std::vector<Botan::X509_Certificate>{valid_by_the_clock}));
    // 1_12 is present in a fresh token, as the fingerprint test relies on, so this refusal is due
    // to the missing time and not to an unknown label.
    EXPECT_FALSE(wrapper.CheckX509CrtValidity(std::string("1_12")));
    EXPECT_TRUE(capture.Contains("CheckX509CrtValidity_internal : FAILED"));
    EXPECT_TRUE(capture.Contains("CheckX509CrtValidity.. FAILED - for label = 1_12"));
}

TEST_F(CertificateDataTest, ValidityOfAVectorStopsAtTheFirstInvalidCertificate) {
    const auto& pki = token.Pki();
    // Ends on 2025-01-01, more than five years before the fixture's authentic time of 2030-06-15.
    const auto expired = factory.Issue(PkiRole::V2gRootCa, CertificateIssuer::Subject("Old", ""), false,
                                       CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("250101000000Z"));
    // An empty vector holds no invalid certificate and therefore passes, but only while the
    // wrapper is connected, as the check after the disconnect shows.
    EXPECT_TRUE(wrapper.CheckX509CrtValidity(std::vector<Botan::X509_Certificate>{}));
    EXPECT_TRUE(wrapper.CheckX509CrtValidity(
        std::vector<Botan::X509_Certificate>{pki.Certificate(PkiRole::Contract), pki.Certificate(PkiRole::MoSubCa2)}));
    // The expired certificate stands second, so a check that looked at the first element alone
    // would pass by mistake.
    EXPECT_FALSE(wrapper.CheckX509CrtValidity(
        std::vector<Botan::X509_Certificate>{pki.Certificate(PkiRole::Contract), expired.certificate}));
    wrapper.Disconnect_tee();
    EXPECT_FALSE(wrapper.CheckX509CrtValidity(std::vector<Botan::X509_Certificate>{})) << "not connected";
    // Connects again so that TearDown finds the state it expects.
    ASSERT_TRUE(wrapper.Connect_tee());
}

// The fingerprint is SHA-1 over the whole DER encoding, so it is always 20 octets long. Failure
// has two forms: a certificate that is too large still fills both outputs, while an unknown label
// empties them. A caller must therefore go by the return value and not by whether the outputs hold
// data.
TEST_F(CertificateDataTest, EncodedCertificateAndItsSha1Fingerprint) {
    std::vector<std::uint8_t> encoded, hash;
    ASSERT_TRUE(wrapper.GetX509CrtDataAndHashValue("1_12", encoded, hash));
    const auto& root = token.Pki().Certificate(PkiRole::OemRootCa);
    EXPECT_EQ(encoded, root.BER_encode());
    const auto sha1 = Botan::HashFunction::create_or_throw("SHA-1")->process(root.BER_encode());
    EXPECT_EQ(hash, std::vector<std::uint8_t>(sha1.begin(), sha1.end()));

    // A certificate of more than 800 octets is handed out but refused.
    Botan::X509_DN large = CertificateIssuer::Subject("Large", "");
    // The 600 characters alone bring the encoding close to the limit; names, key and signature
    // take it past 800 octets, which the assertion below confirms before the refusal is tested.
    large.add_attribute("X520.OrganizationalUnit", std::string(600, 'x'));
    const auto big = factory.Issue(PkiRole::V2gRootCa, large, false, CertificateFactory::Utc("200101000000Z"),
                                   CertificateFactory::Utc("491231235959Z"));
    ASSERT_GT(big.certificate.BER_encode().size(), 800u);
    token.AddCertificate("5_21", big.certificate);
    EXPECT_FALSE(wrapper.GetX509CrtDataAndHashValue("5_21", encoded, hash));
    EXPECT_EQ(encoded, big.certificate.BER_encode());
    EXPECT_EQ(hash.size(), 20u);
    // Both vectors still hold the large certificate's data here, so finding them empty afterwards
    // proves that the call clears them.
    EXPECT_FALSE(wrapper.GetX509CrtDataAndHashValue("5_22", encoded, hash));
    EXPECT_TRUE(encoded.empty());
    EXPECT_TRUE(hash.empty());
}

// The serial number is given as decimal text of at most its last four octets: 01 02 03 04 05 is
// cut to 02 03 04 05, which is 0x02030405 or 33752069, the same text as for the four-octet serial.
// Two different serials can thus read alike. Several common names are joined with " , ", and a
// missing name or EMAID leaves an empty text without failing the call.
TEST_F(CertificateDataTest, EmaidCommonNameAndSerialNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> common_names;
        std::vector<std::uint8_t> serial;
        std::string emaid;  // stored in CKA_ID
        std::string expected_common_name;
        std::string expected_serial;
    };
    const Case cases[] = {
        {"five-octet serial keeps its last four", {"DEPNCC123456789"}, {0x01, 0x02, 0x03, 0x04, 0x05},
         "DEPNCC123456789", "DEPNCC123456789", "33752069"},
        {"four-octet serial", {"Leaf"}, {0x02, 0x03, 0x04, 0x05}, "", "Leaf", "33752069"},
        {"serial 00 FF", {"A", "B"}, {0x00, 0xFF}, "", "A , B", "255"},
        {"no common name", {}, {0x2A}, "", "", "42"},
    };
    for (const auto& c : cases) {
        Botan::X509_DN subject = CertificateIssuer::Subject("", "MO");
        for (const auto& common_name : c.common_names) {
            subject.add_attribute("X520.CommonName", common_name);
        }
        const auto issued = factory.WithSerial(subject, Botan::BigInt(c.serial.data(), c.serial.size()));
        token.AddCertificate("5_50", issued.certificate, c.emaid);
        std::vector<std::uint8_t> encoded;
        // Declared inside the loop so that each case starts with empty texts: one that already
        // holds something is left as it is, and values of an earlier case would remain.
        std::string emaid, common_name, serial;
        EXPECT_TRUE(wrapper.GetX509CrtData_byLabel("5_50", encoded, emaid, common_name, serial)) << c.name;
        EXPECT_EQ(encoded, issued.certificate.BER_encode()) << c.name;
        EXPECT_EQ(emaid, c.emaid) << c.name;
        EXPECT_EQ(common_name, c.expected_common_name) << c.name;
        EXPECT_EQ(serial, c.expected_serial) << c.name;
        token.Remove("5_50", Botan::PKCS11::ObjectClass::Certificate);
    }
    EXPECT_TRUE(capture.Contains("GetX509CrtData_byLabel label = 5_50 -> Contract EMAID = DEPNCC123456789"));
    EXPECT_TRUE(capture.Contains("GetX509CrtData_byLabel -> Contract EMAID not retrieved!"));
}

// A text that is not empty on entry tells the method to skip that item, so any placeholder
// switches the lookup off. The encoded certificate is delivered regardless.
TEST_F(CertificateDataTest, TextsAlreadyGivenAreNeitherReadNorChanged) {
    token.SeedContract(0);
    std::vector<std::uint8_t> encoded;
    std::string emaid = "no_emaid", common_name = "no_subj_comm_name", serial = "no_serrial_number";
    EXPECT_TRUE(wrapper.GetX509CrtData_byLabel("5_50", encoded, emaid, common_name, serial));
    EXPECT_EQ(emaid, "no_emaid");
    EXPECT_EQ(common_name, "no_subj_comm_name");
    EXPECT_EQ(serial, "no_serrial_number");
    EXPECT_FALSE(capture.ContainsFragment("GetAttributeFromTEEObject")) << "the EMAID attribute is not read";
    EXPECT_EQ(encoded, token.Pki().Certificate(PkiRole::Contract).BER_encode());

    // Filled beforehand to show that a failed lookup empties the vector instead of leaving old
    // octets in it.
    encoded = {1, 2, 3};
    EXPECT_FALSE(wrapper.GetX509CrtData_byLabel("5_51", encoded, emaid, common_name, serial));
    EXPECT_TRUE(encoded.empty());
    EXPECT_TRUE(capture.Contains("GetX509CrtData_byLabel - FAILLED! on label = 5_51"));
}

TEST_F(CertificateDataTest, ValidityPeriodAndSubjectKeyIdentifierOfAStoredCertificate) {
    Botan::X509_Time not_before, not_after;
    ASSERT_TRUE(wrapper.GetX509TimeFromCertificateByLabel(not_before, not_after, "1_11"));
    EXPECT_EQ(not_before.to_string(), "200101000000Z");
    EXPECT_EQ(not_after.to_string(), "491231235959Z");
    EXPECT_FALSE(wrapper.GetX509TimeFromCertificateByLabel(not_before, not_after, "5_21"));
    EXPECT_TRUE(capture.Contains("GetX509TimeFromCertificateByLabel FAILED - for label = 5_21"));

    // Starts with a text that is no identifier, so the comparison below also shows that it is
    // replaced and not appended to.
    std::string identifier = "stale";
    ASSERT_TRUE(wrapper.GetX509Attribute_SubjectKeyIdentifier("1_11", identifier));
    EXPECT_EQ(identifier, Botan::hex_encode(token.Pki().Certificate(PkiRole::EcuBase).subject_key_id(), true));
    EXPECT_EQ(identifier.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // An empty label is refused, and the identifier read just before is cleared with it.
    EXPECT_FALSE(wrapper.GetX509Attribute_SubjectKeyIdentifier("", identifier));
    EXPECT_TRUE(identifier.empty());
}

// The result departs from the C library's convention for struct tm, where the epoch has month 0
// and year 70; here it has month 1 and year 1970. Passing such a value to mktime or strftime
// unadjusted would give a wrong date.
TEST_F(CertificateDataTest, TimePointsBreakDownWithMonthFromOneAndTheFullYear) {
    const auto epoch = wrapper.ConvertTimePointToTime(std::chrono::system_clock::time_point{},
                                                      pnc_time_conversion::E_TIME_UTC);
    EXPECT_EQ(epoch.tm_mday, 1);
    EXPECT_EQ(epoch.tm_mon, 1);
    EXPECT_EQ(epoch.tm_year, 1970);
    EXPECT_EQ(epoch.tm_hour + epoch.tm_min + epoch.tm_sec, 0);

    ::setenv("TZ", kBerlin, 1);
    ::tzset();
    const auto summer = std::chrono::system_clock::from_time_t(1907755200);  // 2030-06-15 12:00:00 UTC
    EXPECT_EQ(wrapper.ConvertTimePointToTime(summer, pnc_time_conversion::E_TIME_UTC).tm_hour, 12);
    const auto local = wrapper.ConvertTimePointToTime(summer, pnc_time_conversion::E_TIME_LOCAL);
    // 12:00 UTC plus the two hours of Berlin summer time.
    EXPECT_EQ(local.tm_hour, 14);
    EXPECT_EQ(local.tm_mon, 6);
    EXPECT_EQ(local.tm_year, 2030);
    EXPECT_EQ(CCryptoLibraryWrapperBotan_new_NUVA_Intf().ConvertTimePointToTime(summer,
                                                                                pnc_time_conversion::E_TIME_UTC)
                  .tm_year,
              1980)
        << "the interface's own body";
}

// The text is read as one number, so leading zeros vanish: 00ff10 gives the two octets FF 10, and
// zero gives none at all. A caller that needs a fixed width has to pad the result.
TEST_F(CertificateDataTest, HexTextToMinimalBigEndianOctets) {
    EXPECT_EQ(CCryptoLibraryWrapperBotan_new_NUVA::hexStringToBytes("00ff10"),
              (Botan::secure_vector<uint8_t>{0xFF, 0x10}));
    EXPECT_TRUE(CCryptoLibraryWrapperBotan_new_NUVA::hexStringToBytes("0").empty());
}

}  // namespace
}  // namespace pnc::pnc_common
