/*
 * Checks how the crypto wrapper lists and removes the objects on a PKCS#11 token. The fixture
 * connects the wrapper before each test and disconnects it after. A test seeds objects through the
 * token helper or through a session of its own, calls the wrapper, then reads the inventory again
 * and looks for the captured log lines. The initial trust anchor (labels 1_10 to 1_15) stays out
 * of listings and bulk removals, so its survival is checked by label.
 */
#include <gtest/gtest.h>

#include <botan/secmem.h>

#include <algorithm>
#include <forward_list>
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

// Labels from one reading of the token, by object class and sorted, so that a test can compare
// them with a literal list whatever order the token returned.
struct Inventory {
    std::vector<std::string> certificates;
    std::vector<std::string> private_keys;
    std::vector<std::string> public_keys;
};

// If the connect in SetUp fails, GoogleTest skips the test body but still runs TearDown.
class TokenInventoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wrapper.Connect_tee()); }
    void TearDown() override { wrapper.Disconnect_tee(); }

    // Uses EXPECT rather than ASSERT because a fatal assertion needs a void function. After a
    // failed listing the test therefore goes on with whatever the lists hold.
    Inventory Read() {
        std::forward_list<std::string> certificates, private_keys, public_keys;
        EXPECT_TRUE(wrapper.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys));
        // The labels move into vectors because std::sort needs random access, which a forward_list
        // lacks.
        Inventory inventory{{certificates.begin(), certificates.end()},
                            {private_keys.begin(), private_keys.end()},
                            {public_keys.begin(), public_keys.end()}};
        for (auto* list : {&inventory.certificates, &inventory.private_keys, &inventory.public_keys}) {
            std::sort(list->begin(), list->end());
        }
        return inventory;
    }

    // A contract in slot 0, a vehicle in set 0 with a renewal key pair in
    // set 1, and a V2G root in slot 1.
    void SeedEverything() {
        // The seeded labels follow from the arguments: contract 0 gives certificates 5_30, 5_40,
        // 5_50 and key 5_60; vehicle 0 gives certificate 5_70 and key 5_80; key pair 1 gives
        // private key 5_81 and public key 5_91; the root gives certificate 5_21.
        token.SeedContract(0);
        token.SeedVehicle(0);
        token.SeedTemporaryKeyPair(1);
        token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
    }

    // Creates count copies of one certificate that differ only in their label. They are written
    // through a separate session, not through the wrapper under test.
    void AddCertificates(const std::string& prefix, int count) {
        const std::string pin = token.Pin();
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        for (int i = 0; i < count; ++i) {
            Botan::PKCS11::X509_CertificateProperties properties(token.Pki().Certificate(PkiRole::V2gRootCa));
            properties.add_label(prefix + std::to_string(i));
            // CKA_TOKEN makes the certificate a token object. Without it, it would be a session
            // object and vanish when this function's session closes, before the wrapper could
            // count it.
            properties.add_bool(CKA_TOKEN, true);
            Botan::PKCS11::Object::create(session.Get(), properties);
        }
    }

    // Members are built in this order and destroyed in reverse, so the token exists before the
    // wrapper and outlives it.
    FreshToken token;
    ara::log::CaptureSink capture;
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

TEST_F(TokenInventoryTest, InventoryListsEverythingButTheInitialTrustAnchor) {
    SeedEverything();
    const Inventory inventory = Read();
    EXPECT_EQ(inventory.certificates, (std::vector<std::string>{"5_21", "5_30", "5_40", "5_50", "5_70"}));
    EXPECT_EQ(inventory.private_keys, (std::vector<std::string>{"5_60", "5_80", "5_81"}));
    EXPECT_EQ(inventory.public_keys, (std::vector<std::string>{"5_91"}));
    EXPECT_TRUE(capture.Contains("GetLablesForAllInstalledObjects TEE contain (without orta) in TOTAL 5 certificate: "));
    EXPECT_TRUE(capture.Contains("GetLablesForAllInstalledObjects TEE private key: 5_60"));
}

// An empty inventory can't show that the trust anchor survived, since the listing leaves it out
// anyway. The key and the five certificates are therefore looked up by label.
TEST_F(TokenInventoryTest, RemovingEverythingButTheTrustAnchorKeepsTheTrustAnchor) {
    SeedEverything();
    ASSERT_TRUE(wrapper.RemoveAllInstalledObjectsExceptORTA());
    const Inventory inventory = Read();
    EXPECT_TRUE(inventory.certificates.empty());
    EXPECT_TRUE(inventory.private_keys.empty());
    EXPECT_TRUE(inventory.public_keys.empty());
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("1_10")) << "the ECU key survives";
    for (const char* label : {"1_11", "1_12", "1_13", "1_14", "1_15"}) {
        EXPECT_TRUE(wrapper.CheckIfCertificatePresentInStore_ByLabel(label)) << label;
    }
    EXPECT_TRUE(capture.Contains("RemoveAllInstalledObjectsExceptORTARemoved  5 from total 5Certificate founded"));
}

TEST_F(TokenInventoryTest, SingleRemovalsByLabel) {
    SeedEverything();
    EXPECT_TRUE(wrapper.RemovePrivateKeyFromStore("5_60"));
    EXPECT_TRUE(wrapper.RemovePublicKeyFromStore("5_91"));
    EXPECT_TRUE(wrapper.RemoveCrtX509FromStore("5_50"));
    EXPECT_TRUE(wrapper.RemoveCrtX509FromStore("5_55")) << "nothing to remove is a success";
    // 5_80 exists, but as a private key. A certificate removal finds no match, reports success and
    // leaves the key, which the inventory below confirms.
    EXPECT_TRUE(wrapper.RemoveCrtX509FromStore("5_80")) << "the class is part of the search";
    const Inventory inventory = Read();
    EXPECT_EQ(inventory.certificates, (std::vector<std::string>{"5_21", "5_30", "5_40", "5_70"}));
    EXPECT_EQ(inventory.private_keys, (std::vector<std::string>{"5_80", "5_81"}));
    EXPECT_TRUE(inventory.public_keys.empty());
    EXPECT_TRUE(capture.Contains("TEE_RemoveObject_ByLabel ------- Removed 1 objects - with label =  5_60"));
    EXPECT_TRUE(capture.Contains("RemoveCrtX509FromStore for label = 5_55 ok = true"));

    // The removals above have logged TEE_RemoveObject_ByLabel lines. Without this clear, the check
    // that an empty label logs none would fail.
    capture.Clear();
    EXPECT_FALSE(wrapper.RemoveCrtX509FromStore(""));
    EXPECT_TRUE(capture.Contains("RemoveCrtX509FromStore for label =  ok = false"));
    EXPECT_FALSE(capture.ContainsFragment("TEE_RemoveObject_ByLabel")) << "an empty label is not searched";
    // A label with no underscore does get as far as the removal by label, unlike the empty one,
    // and fails there with a parse error.
    EXPECT_FALSE(wrapper.RemoveCrtX509FromStore("5-21"));
    EXPECT_TRUE(capture.Contains("TEE_RemoveObject_ByLabel ret_parse ERROR for:  -> label = 5-21"));
    EXPECT_EQ(Read().certificates.size(), 4u) << "nothing removed for a label that does not convert";
}

TEST_F(TokenInventoryTest, ListRemovalsByLabel) {
    SeedEverything();
    // An empty list counts as a failure, while a list of labels that are merely absent, such as
    // 5_33 and 5_43, succeeds.
    EXPECT_FALSE(wrapper.RemoveListOfCrtX509FromStore_ByLabel({}));
    EXPECT_TRUE(capture.Contains("RemoveListOfCrtX509FromStore_ByLabel list of labels: FAILED"));
    EXPECT_TRUE(wrapper.RemoveListOfCrtX509FromStore_ByLabel({"5_33", "5_43"}));
    EXPECT_TRUE(capture.Contains("RemoveListOfCrtX509FromStore_ByLabel list of labels: SUCCESSFULLY"));
    EXPECT_TRUE(wrapper.RemoveListOfCrtX509FromStore_ByLabel({"5_30", "5_40", "5_50"}));
    EXPECT_TRUE(wrapper.RemoveListOfPublicKeyFromStore_ByLabel({"5_91"}));
    EXPECT_TRUE(capture.Contains("RemoveListOfPublicKeyFromStore_ByLabel remove list of labels: SUCCESSFULLY"));

    // One label that cannot be removed fails the list; the others still go.
    EXPECT_FALSE(wrapper.RemoveListOfPrivateKeyFromStore_ByLabel({"5_60", "bad-label", "5_81"}));
    EXPECT_TRUE(capture.Contains("RemoveListOfPrivateKeyFromStore_ByLabel list of labels: FAILED"));
    const Inventory inventory = Read();
    EXPECT_EQ(inventory.certificates, (std::vector<std::string>{"5_21", "5_70"}));
    EXPECT_EQ(inventory.private_keys, (std::vector<std::string>{"5_80"}));
    EXPECT_TRUE(inventory.public_keys.empty());
}

// Removal by class walks the objects of one class, reads each stored label back as text and
// deletes those whose text is in the list. Contract 1 adds 5_31, 5_41, 5_51 and key 5_61, so that
// two slots can match.
TEST_F(TokenInventoryTest, ListRemovalsByClassMatchTheReadLabels) {
    SeedEverything();
    token.SeedContract(1);
    {
        // A certificate whose stored label is one octet long: reported, kept.
        const std::string pin = token.Pin();
        provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        Botan::PKCS11::X509_CertificateProperties properties(token.Pki().Certificate(PkiRole::V2gRootCa));
        // Written as a raw octet: 0x05 supplies a category but no number, so it reads back as
        // unknow_label_format.
        properties.add_binary(CKA_LABEL, std::vector<uint8_t>{0x05});
        properties.add_bool(CKA_TOKEN, true);
        Botan::PKCS11::Object::create(session.Get(), properties);
    }
    EXPECT_TRUE(wrapper.RemoveListOfPrivateKeyFromStore_ByObjType({"5_60", "5_61"}));
    EXPECT_TRUE(capture.Contains("TEE_RemoveObject_ByObjType ------- Removed 2 objects - of type:private keys"));
    EXPECT_TRUE(capture.Contains("RemoveListOfPrivateKeyFromStore_ByObjType SUCCESSFULLY"));
    // 5_99 is not on the token, and the one-octet label only causes a warning; neither turns the
    // result into a failure.
    EXPECT_TRUE(wrapper.RemoveListOfCrtX509FromStore_ByObjType({"5_30", "5_31", "5_99"}));
    EXPECT_TRUE(capture.Contains(
        "TEE_RemoveObject_ByObjType WARNING - founded obj type certificates with unexpected label format!"));
    EXPECT_FALSE(wrapper.RemoveListOfPublicKeyFromStore_ByObjType({}));
    EXPECT_TRUE(capture.Contains("RemoveListOfPublicKeyFromStore_ByObjType FAILED"));

    const Inventory inventory = Read();
    // The unreadable label sorts last because the letter u comes after the digit 5.
    EXPECT_EQ(inventory.certificates,
              (std::vector<std::string>{"5_21", "5_40", "5_41", "5_50", "5_51", "5_70", "unknow_label_format"}));
    EXPECT_EQ(inventory.private_keys, (std::vector<std::string>{"5_80", "5_81"}));
    EXPECT_EQ(inventory.public_keys, (std::vector<std::string>{"5_91"}));
}

// The limit applies to removal as well as listing: of 105 certificates the first call removes 100
// and the second the other 5. A caller that wants the token emptied must repeat the call until the
// inventory is empty. The five trust anchor certificates take no place in the hundred listed.
TEST_F(TokenInventoryTest, EverySearchSeesAtMostOneHundredObjects) {
    AddCertificates("5_1", 105);  // labels 5_10 .. 5_1104
    EXPECT_EQ(Read().certificates.size(), 100u);
    ASSERT_TRUE(wrapper.RemoveAllInstalledObjectsExceptORTA());
    EXPECT_TRUE(capture.Contains("RemoveAllInstalledObjectsExceptORTARemoved  100 from total 100Certificate founded"));
    EXPECT_EQ(Read().certificates.size(), 5u) << "the rest needs a second call";
    ASSERT_TRUE(wrapper.RemoveAllInstalledObjectsExceptORTA());
    EXPECT_TRUE(Read().certificates.empty());
    EXPECT_TRUE(wrapper.CheckIfCertificatePresentInStore_ByLabel("1_11"));
}

TEST_F(TokenInventoryTest, ReportAndDumpLeaveTheTokenAlone) {
    SeedEverything();
    // With false the call reports the objects and removes none; the count of five further down
    // confirms it.
    wrapper.TEE_RemoveReportAllInstalledObjects(false);
    wrapper.DumpTotalNrOfObjectsByType();
    EXPECT_TRUE(capture.Contains("DumpTotalNrOfObjectsByType TEE_DEBUG Total of Certificate = 5"));
    EXPECT_TRUE(capture.ContainsFragment("TEE_RemoveReportInstalledObjectsType: Handled obj type: PublicKey handle: "));
    EXPECT_TRUE(capture.Contains(
        "TEE_RemoveReportAllInstalledObjects #####################################  END - global result: SUCCESSFULLY"));
    EXPECT_EQ(Read().certificates.size(), 5u);
    // Runs last because it empties the inventory, which would spoil the checks above.
    wrapper.Test();
    EXPECT_TRUE(Read().certificates.empty()) << "Test removes what a class search returns";
    EXPECT_TRUE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("1_10"));
}

}  // namespace
}  // namespace pnc::pnc_common
