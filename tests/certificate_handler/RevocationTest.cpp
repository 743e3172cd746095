/*
 * Runs revocations against a token and checks the error code, the objects left on the token and
 * what the credential store's view reports. Normally the token is filled first, then the store
 * starts up, then Revoke does the removal. An object seeded after start-up is unknown to the view
 * until it is refreshed. One table covers removals that succeed; two more tests cover an object
 * the token will not delete and a token that does not open.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/certificate_handler/ActionTest.h"
#include "tests/certificate_handler/Revocation.h"
#include "tests/certificate_handler/TokenListing.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using Type = CCHAct_RevocationData::REVOCATION_DATA_TYPE;
using Strings = std::vector<std::string>;

class RevocationTest : public ActionTest {
protected:
    // Through the provisioning code, not the code under test.
    void RemoveEverythingButTheTrustAnchor() const {
        const std::pair<const char*, Botan::PKCS11::ObjectClass> kinds[] = {
            {"Certificate", Botan::PKCS11::ObjectClass::Certificate},
            {"Private Key", Botan::PKCS11::ObjectClass::PrivateKey},
            {"Public Key", Botan::PKCS11::ObjectClass::PublicKey}};
        // One listing taken up front serves all three kinds, so the removals do not change what is
        // being walked. The 5_ filter spares the trust anchor, whose labels begin with 1_.
        const auto objects = Pkcs11ToolObjects(token);
        for (const auto& [kind, object_class] : kinds) {
            for (const auto& label : ListedLabels(objects, kind, "5_")) {
                token.Remove(label, object_class);
            }
        }
    }
    // A contract in the slot and, as a power loss during an installation
    // leaves them, a new key and contract certificate under staging labels.
    void SeedStaged(int slot) const {
        token.SeedContract(slot);
        const std::string digit = std::to_string(slot);
        // For slot 2 the staged key is 5_162 and the staged certificate 5_152, beside the regular
        // 5_32, 5_42, 5_52 and 5_62.
        token.AddPrivateKey("5_16" + digit, token.Pki().Key(provisioning::PkiRole::Contract));
        token.AddCertificate("5_15" + digit, token.Pki().Certificate(provisioning::PkiRole::Contract));
    }
    // Labels of the objects besides the trust anchor, of one kind.
    Strings Listed(const std::string& kind) const { return ListedLabels(Pkcs11ToolObjects(token), kind, "5_"); }
    bool ViewShows(pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t element, std::uint8_t slot) const {
        // Starts as false, so a lookup that writes nothing counts as absent.
        bool present = false;
        credential_store->TEE_ExistElementByKeyId(std::move(category), element, present, slot);
        return present;
    }
};

TEST_F(RevocationTest, EachTypeRemovesItsGroupAndTheViewFollows) {
    // The three lists hold the 5_ labels that must remain, so an empty list means none of that
    // kind may be left. The default check does nothing, because calling an empty std::function
    // would throw.
    struct Case {
        const char* name;
        std::function<void()> seed;
        Type type;
        std::uint8_t index;
        int code;
        Strings certificates;
        Strings private_keys;
        Strings public_keys;
        std::function<void()> check = [] {};
    };
    const std::vector<Case> cases = {
        {"one empty slot; the view learns what the token holds",
         [&] {
             // Started before the seeding, so the view does not know slot 2. Revoking the empty
             // slot 5 still gives code 0, and the check passes only if the view was refreshed.
             StartUpStore();
             token.SeedContract(2);  // behind the view's back
         },
         Type(4),
         5,
         0,
         {"5_32", "5_42", "5_52"},
         {"5_62"},
         {},
         [&] { EXPECT_TRUE(ViewShows(pnc_utilities::E_ACET_Contract, 3, 2)) << "refreshed"; }},
        {"a key and a certificate staged for slot 2 go with its contract",
         [&] {
             SeedStaged(2);
             StartUpStore();
         },
         Type(4),
         2,
         0,
         {},
         {},
         {}},
        {"a key and a certificate staged for slot 2 go with all contracts",
         [&] {
             SeedStaged(2);
             StartUpStore();
         },
         Type(2),
         11,
         0,
         {},
         {},
         {}},
        {"two contracts go label by label",
         [&] {
             token.SeedContract(1);
             token.SeedContract(7);
             StartUpStore();
         },
         Type(2),
         11,
         0,
         {},
         {},
         {},
         [&] {
             // Two contracts are 6 certificates and 2 private keys, removed by label. What is left
             // on the token would look the same on either path, so the log has to tell them apart.
             EXPECT_TRUE(capture.ContainsFragment("RemoveListOfCrtX509FromStore_ByLabel list of labels: SUCCESSFULLY"));
             EXPECT_TRUE(
                 capture.ContainsFragment("RemoveListOfPrivateKeyFromStore_ByLabel list of labels: SUCCESSFULLY"));
             EXPECT_FALSE(capture.ContainsFragment("_ByObjType"));
             EXPECT_FALSE(credential_store->SM_PNC_AtLeastOneContractCertificatesInstalled_impl());
         }},
        {"three contracts go by object class",
         [&] {
             // A third contract, making 9 certificates and 3 private keys, is enough to switch to
             // removal by object type.
             for (int slot : {0, 4, 8}) {
                 token.SeedContract(slot);
             }
             StartUpStore();
         },
         Type(2),
         11,
         0,
         {},
         {},
         {},
         [&] {
             EXPECT_TRUE(capture.Contains("RemoveListOfCrtX509FromStore_ByObjType SUCCESSFULLY"));
             EXPECT_TRUE(capture.Contains("RemoveListOfPrivateKeyFromStore_ByObjType SUCCESSFULLY"));
             EXPECT_FALSE(capture.ContainsFragment("_ByLabel list of labels"));
         }},
        {"all vehicle data with only a pending key pair",
         [&] {
             token.SeedTemporaryKeyPair(1);
             StartUpStore();
         },
         Type(3),
         11,
         0,
         {},
         {},
         {},
         [&] {
             // The pending pair of slot 1 is 5_81 (private) and 5_91 (public). With no vehicle
             // certificate present, no certificate removal may be logged.
             EXPECT_TRUE(capture.Contains("RemovePrivateKeyFromStore for label = 5_81 ok = true"));
             EXPECT_TRUE(capture.Contains("RemovePublicKeyFromStore for label = 5_91 ok = true"));
             EXPECT_FALSE(capture.ContainsFragment("RemoveCrtX509FromStore for label"));
         }},
        {"all root CAs",
         [&] {
             token.SeedRootCertificate(true, 1, token.Pki().Certificate(provisioning::PkiRole::V2gRootCa));
             token.SeedRootCertificate(false, 4, token.Pki().Certificate(provisioning::PkiRole::V2gRootCa));
             StartUpStore();
         },
         Type(1),
         11,
         0,
         {},
         {},
         {},
         [&] {
             EXPECT_FALSE(credential_store->AtLeastOneRootCACertificatesInstalled_impl(pnc_utilities::E_CET_V2G_or_PE));
         }},
        {"everything but the trust anchor",
         [&] {
             token.SeedContract(0);
             token.SeedVehicle(1);
             token.SeedTemporaryKeyPair(0);
             token.SeedRootCertificate(true, 0, token.Pki().Certificate(provisioning::PkiRole::V2gRootCa));
             StartUpStore();
         },
         Type(5),
         11,
         0,
         {},
         {},
         {},
         [&] {
             // Listed filters on 5_, so this reads the token unfiltered to show that the 1_
             // objects stayed. The parentheses around the longer list keep its commas from
             // splitting the macro's arguments.
             const auto objects = Pkcs11ToolObjects(token);
             EXPECT_EQ(ListedLabels(objects, "Certificate"), (Strings{"1_11", "1_12", "1_13", "1_14", "1_15"}));
             EXPECT_EQ(ListedLabels(objects, "Private Key"), Strings{"1_10"});
             EXPECT_EQ(ListedLabels(objects, "Public Key"), Strings{});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a token of its own.
        RemoveEverythingButTheTrustAnchor();
        c.seed();
        // Drops what seeding and start-up logged, so the checks see only the revocation's lines.
        capture.Clear();
        const auto action = Revoke(c.type, c.index);
        EXPECT_EQ(action->GetErrorType(), c.code);
        EXPECT_EQ(Listed("Certificate"), c.certificates);
        EXPECT_EQ(Listed("Private Key"), c.private_keys);
        EXPECT_EQ(Listed("Public Key"), c.public_keys);
        c.check();
    }
}

TEST_F(RevocationTest, AContractCertificateTheTokenWillNotRemoveStopsTheSlotsRemovalAndTheViewShowsWhatStayed) {
    token.SeedContract(6);
    // Exactly one object must go, or the deletable original would stay beside its replacement
    // under the same label.
    ASSERT_EQ(token.Remove("5_36", Botan::PKCS11::ObjectClass::Certificate), 1u);
    token.AddUndeletableCertificate("5_36", token.Pki().Certificate(provisioning::PkiRole::MoSubCa1));
    StartUpStore();
    const auto action = Revoke(Type(4), 6);
    EXPECT_EQ(action->GetErrorType(), CCHAct_RevocationData::ACT_ERROR_REMOVING_CONTRACT_MOSUB1_FAILED);
    // The refusal at 5_36 ends the removal, so 5_46, 5_56 and the key 5_66 are still there.
    EXPECT_EQ(Listed("Certificate"), (Strings{"5_36", "5_46", "5_56"}));
    EXPECT_EQ(Listed("Private Key"), Strings{"5_66"});
    for (const std::uint8_t element : {1, 2, 3, 4}) {
        // Cast because a std::uint8_t would be printed as a character.
        EXPECT_TRUE(ViewShows(pnc_utilities::E_ACET_Contract, element, 6)) << int(element);
    }
}

TEST_F(RevocationTest, ATokenThatCannotBeOpenedGivesCode4AndNoRefresh) {
    token.SeedContract(1);
    StartUpStore();
    // Comes after start-up, so the view is already filled and only the revocation meets the wrong
    // PIN.
    UseWrongPin();
    const auto before = journal.Entries().size();
    const auto action = Revoke(Type(4), 1);
    EXPECT_EQ(action->GetErrorType(), CCHAct_RevocationData::ACT_ERROR_INTERNAL_IMPL_NULL);
    // One local copy, so both iterators below belong to the same container. Skipping the first
    // `before` entries leaves the revocation's own: a connect and a disconnect, with no removal
    // between.
    const auto entries = journal.Entries();
    EXPECT_EQ(Strings(entries.begin() + before, entries.end()), (Strings{"token connect", "token disconnect"}));
    // A failed opening must not empty the view; slot 1 still shows as loaded at start-up.
    EXPECT_TRUE(ViewShows(pnc_utilities::E_ACET_Contract, 3, 1));
}

}  // namespace
}  // namespace pnc::action_test
