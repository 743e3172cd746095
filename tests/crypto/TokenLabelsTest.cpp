/*
 * Checks how label texts such as 5_21 map to the octets stored on the token, and what the wrapper
 * does with them in lookups. The stored form is one category octet followed by a number of up to
 * four octets, lowest first. Tests plant objects through the token helper, or with raw label
 * octets through a separate session, and read them back through the connected wrapper. The last
 * test covers how the suffixes of the vehicle labels are chosen from what the token holds.
 */
#include <gtest/gtest.h>

#include <botan/secmem.h>

#include <algorithm>
#include <forward_list>
#include <functional>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/X509_CertificateProperties.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::pnc_common {
namespace {

using Botan::PKCS11::ObjectClass;
using provisioning::FreshToken;
using provisioning::PkiRole;

class TokenLabelsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wrapper.Connect_tee()); }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // These tests depend on the label and class of an object, not on its content, so one
    // certificate serves wherever any will do.
    const Botan::X509_Certificate& AnyCertificate() const { return token.Pki().Certificate(PkiRole::V2gRootCa); }

    // A certificate object whose label attribute holds exactly these octets.
    void AddCertificateWithStoredLabel(const std::vector<uint8_t>& stored) const {
        const std::string pin = token.Pin();
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::X509_CertificateProperties properties(AnyCertificate());
        // Raw octets bypass the conversion from text, so that lengths and values can be stored
        // which no label text would produce.
        properties.add_binary(CKA_LABEL, stored);
        // Keeps the certificate on the token after this session closes; a session object would be
        // gone before the wrapper reads it.
        properties.add_bool(CKA_TOKEN, true);
        Botan::PKCS11::Object::create(session.Get(), properties);
    }

    // The labels keep the order of the listing. Tests that compare the whole result therefore keep
    // at most one visible certificate on the token at a time.
    std::vector<std::string> CertificateLabels() {
        std::forward_list<std::string> certificates, private_keys, public_keys;
        EXPECT_TRUE(wrapper.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys));
        return {certificates.begin(), certificates.end()};
    }

    FreshToken token;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

TEST_F(TokenLabelsTest, LabelTextsConvertToTheStoredFormAndReadBack) {
    struct Case {
        const char* written;
        const char* read_back;
    };
    // The category is reduced modulo 256, so 261 becomes 5. The number may go up to 2147483647,
    // the largest signed 32-bit value. 16909060 is 0x01020304, whose four different octets would
    // expose a wrong byte order.
    const Case cases[] = {
        {"5_21", "5_21"},
        {"5_021", "5_21"},          // leading zeros give the same octets
        {"261_1", "5_1"},           // the category keeps its low 8 bits
        {"5_2147483647", "5_2147483647"},
        {"200_16909060", "200_16909060"},
    };
    for (const auto& c : cases) {
        token.AddCertificate(c.written, AnyCertificate());
        const auto labels = CertificateLabels();
        EXPECT_EQ(labels, std::vector<std::string>{c.read_back}) << c.written;
        // The next case expects exactly one label, so a certificate left behind here would make it
        // fail.
        token.Remove(c.written, ObjectClass::Certificate);
    }
}

TEST_F(TokenLabelsTest, StoredValuesOfEveryLengthReadBackAsText) {
    struct Case {
        std::vector<uint8_t> stored;
        const char* text;
    };
    // Missing high octets count as zero: 07 01 is 7 + 1 * 256 = 263, and 01 02 03 is 1 + 2 * 256 +
    // 3 * 65536 = 197121. Reading is unsigned, so four FF octets give 4294967295, beyond what a
    // written label may hold.
    const Case cases[] = {
        {{0x05, 0x07}, "5_7"},
        {{0x05, 0x07, 0x01}, "5_263"},
        {{0x05, 0x01, 0x02, 0x03}, "5_197121"},
        {{0x05, 0x15, 0x00, 0x00, 0x00}, "5_21"},
        {{0x05, 0x15, 0x00, 0x00, 0x00, 0xAA}, "5_21"},  // further octets are ignored
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "255_4294967295"},
        {{0x05}, "unknow_label_format"},
    };
    for (const auto& c : cases) {
        AddCertificateWithStoredLabel(c.stored);
        EXPECT_EQ(CertificateLabels(), std::vector<std::string>{c.text}) << c.text;
        ASSERT_TRUE(wrapper.RemoveAllInstalledObjectsExceptORTA());
    }
}

TEST_F(TokenLabelsTest, PresenceChecksLookAtTheClassAsWellAsTheLabel) {
    token.AddCertificate("5_21", AnyCertificate());
    token.AddPrivateKey("5_80", token.Pki().Key(PkiRole::Vehicle));
    token.AddPublicKey("5_91", token.Pki().Key(PkiRole::Vehicle));

    EXPECT_TRUE(wrapper.CheckIfCertificatePresentInStore_ByLabel("5_21"));
    // The search compares converted octets, so 5_021 finds the certificate stored as 5_21.
    EXPECT_TRUE(wrapper.CheckIfCertificatePresentInStore_ByLabel("5_021"));
    EXPECT_FALSE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_21"));
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_80"));
    EXPECT_FALSE(wrapper.CheckIfPublicKeyPresentInStore_ByLabel("5_80"));
    EXPECT_TRUE(wrapper.CheckIfPublicKeyPresentInStore_ByLabel("5_91"));
    EXPECT_TRUE(capture.Contains("CheckIfElementPresentInStore_ByLabel - Certificate -> label = 5_21 - FOUND!"));
    EXPECT_TRUE(capture.Contains("CheckIfElementPresentInStore_ByLabel - PrivateKey -> label = 5_21 - NOT FOUND"));
    // The initial trust anchor is found by label, though a class search hides it.
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("1_10"));
    EXPECT_TRUE(wrapper.CheckIfCertificatePresentInStore_ByLabel("1_15"));
}

TEST_F(TokenLabelsTest, LabelsThatDoNotConvertAreNeverSearched) {
    // With 5_21 present, a false result comes from the label being refused and not from an empty
    // token.
    token.AddCertificate("5_21", AnyCertificate());
    // In turn: no underscore, no number, no category, letters as category, a number one above the
    // signed 32-bit maximum, and a space after the category.
    for (const char* label : {"5-21", "5_", "_21", "abc_1", "5_2147483648", "5 _21"}) {
        capture.Clear();
        EXPECT_FALSE(wrapper.CheckIfCertificatePresentInStore_ByLabel(label)) << label;
        EXPECT_TRUE(capture.Contains(std::string("CheckIfElementPresentInStore_ByLabel ret_parse ERROR for: "
                                                 "Certificate -> label = ") + label))
            << label;
        // The fragment occurs in both the FOUND! and the NOT FOUND line, so its absence shows that
        // no search reached a result.
        EXPECT_FALSE(capture.ContainsFragment("FOUND")) << label;
    }
    capture.Clear();
    EXPECT_FALSE(wrapper.CheckIfCertificatePresentInStore_ByLabel(""));
    EXPECT_FALSE(capture.ContainsFragment("CheckIfElementPresentInStore_ByLabel")) << "an empty label is not searched";
}

// The method appends a set index to five label prefixes: the first two get the current set, the
// last three the other one. A public key 5_90 makes set 1 current. Failing that, certificate 5_71
// without 5_70 does so too, and in the other cases here set 0 is current.
TEST_F(TokenLabelsTest, VehicleLabelSetsFollowTheTemporaryKeyThenTheCertificate) {
    struct Case {
        const char* name;
        std::function<void(const FreshToken&)> seed;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> current_one = {"5_71", "5_81", "5_70", "5_80", "5_90"};
    const std::vector<std::string> current_zero = {"5_70", "5_80", "5_71", "5_81", "5_91"};
    const Case cases[] = {
        {"temporary public key 5_90", [](const FreshToken& t) { t.SeedTemporaryKeyPair(0); }, current_one},
        {"certificate 5_71 alone",
         [](const FreshToken& t) { t.AddCertificate("5_71", t.Pki().Certificate(PkiRole::Vehicle)); }, current_one},
        {"empty token", [](const FreshToken&) {}, current_zero},
        {"temporary key 5_91 beside certificate 5_70",
         [](const FreshToken& t) {
             t.SeedVehicle(0);
             t.SeedTemporaryKeyPair(1);
         },
         current_zero},
        {"temporary key 5_90 decides over certificate 5_70",
         [](const FreshToken& t) {
             t.SeedVehicle(0);
             t.SeedTemporaryKeyPair(0);
         },
         current_one},
    };
    for (const auto& c : cases) {
        // Clears what the previous case seeded, since a leftover 5_90 would decide the next case.
        ASSERT_TRUE(wrapper.RemoveAllInstalledObjectsExceptORTA());
        c.seed(token);
        // The method changes the strings in place, so each call needs fresh prefixes.
        std::vector<std::string> labels = {"5_7", "5_8", "5_7", "5_8", "5_9"};
        wrapper.GetVehicleElementsLabelsSuffixIdx(labels[0], labels[1], labels[2], labels[3], labels[4]);
        EXPECT_EQ(labels, c.expected) << c.name;
    }
    // The token still holds 5_90 from the last case, which would make set 1 current if it were
    // read. Getting set 0 shows the default used without a connection.
    wrapper.Disconnect_tee();
    std::vector<std::string> labels = {"5_7", "5_8", "5_7", "5_8", "5_9"};
    wrapper.GetVehicleElementsLabelsSuffixIdx(labels[0], labels[1], labels[2], labels[3], labels[4]);
    EXPECT_EQ(labels, current_zero) << "without a connection";
    // Gives TearDown a use to end, as in the other tests.
    ASSERT_TRUE(wrapper.Connect_tee());
}

}  // namespace
}  // namespace pnc::pnc_common
