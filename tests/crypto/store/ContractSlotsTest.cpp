/*
 * Follows contract slots through installation, validity, handing out and the choice of the active
 * signing key. A label is 5_, a digit for the element and the slot number: 3 and 4 are the sub CA
 * certificates, 5 the contract certificate and 6 its private key, so 5_62 is the key of slot 2.
 * Marking a contract as sent makes its slot the active one; a refresh clears the sent marks and
 * also takes the active mark from a slot that is no longer valid. Tests change the token or the
 * time first and then refresh, because the store answers from its last refresh.
 */
#include <gtest/gtest.h>

#include <forward_list>
#include <string>
#include <vector>

#include "platform/pkcs11/ObjectClass.h"
#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;
using Botan::PKCS11::ObjectClass;
using provisioning::PkiRole;
using provisioning::TestPki;

using ContractSlotsTest = CredentialStoreTest;

// The private key label of the active contract, "none" without one.
std::string ActiveKey(const Store& store) {
    // Both ways of asking for an active key are compared on each call, so every use of this helper
    // also checks that they agree.
    std::string label;
    const bool active = store.CCrt_GetActiveKey_label(label);
    EXPECT_EQ(store.CCrt_ActiveKey_Available_impl(), active);
    return active ? label : "none";
}

TEST_F(ContractSlotsTest, MarksHandOutTheValidSlotsAndMoveTheActiveKey) {
    token.SeedContract(2);
    token.SeedContract(5);
    StartUp(*store);
    EXPECT_EQ(ActiveKey(*store), "none") << "nothing handed out yet";

    struct Step {
        bool handed_out;
        const char* active_key;
        bool still_available;
    };
    // Slots 2 and 5 are handed out in ascending order. The third call finds nothing left: it
    // returns false and slot 5 stays active.
    const Step steps[] = {{true, "5_62", true}, {true, "5_65", false}, {false, "5_65", false}};
    for (const Step& step : steps) {
        EXPECT_EQ(store->CCrt_MarkTheFirstAvailableContract_Sent_impl(), step.handed_out);
        EXPECT_EQ(ActiveKey(*store), step.active_key);
        EXPECT_EQ(store->CCrt_ExistContractsAvailableToSend_impl(), step.still_available);
    }

    ASSERT_TRUE(store->ResetAuthenticationInterrogationManagementX());
    EXPECT_TRUE(store->CCrt_ExistContractsAvailableToSend_impl());
    EXPECT_EQ(ActiveKey(*store), "5_65") << "clearing the sent marks keeps the active key";
    // With the sent marks cleared the search starts at the lowest slot again, so the active key
    // moves back from slot 5 to slot 2.
    ASSERT_TRUE(store->CCrt_MarkTheFirstAvailableContract_Sent_impl());
    EXPECT_EQ(ActiveKey(*store), "5_62") << "slot 2 was the first available contract again";

    store->RefreshData_ContractsX(true);
    EXPECT_TRUE(store->CCrt_ExistContractsAvailableToSend_impl()) << "a refresh clears the sent marks";
    EXPECT_EQ(ActiveKey(*store), "5_62") << "and keeps the active key of a slot that stays valid";

    // Taking away the contract certificate alone is enough to make slot 2 not valid. Slot 5 is
    // still complete, yet it does not take over as the active one; that needs a new handing out.
    ASSERT_EQ(token.Remove("5_52", ObjectClass::Certificate), 1u);
    store->RefreshData_ContractsX(true);
    EXPECT_EQ(ActiveKey(*store), "none") << "a slot found not valid loses its active mark";
    token.AddCertificate("5_52", token.Pki().Certificate(PkiRole::Contract), TestPki::kContractEmaid);
    store->RefreshData_ContractsX(true);
    EXPECT_EQ(ActiveKey(*store), "none") << "and does not get it back by becoming valid again";
}

TEST_F(ContractSlotsTest, TheFirstAvailableContractHandsOutItsCertificatesAndNames) {
    token.SeedContract(4);
    StartUp(*store);
    struct Case {
        std::uint8_t element;
        bool given;
        std::vector<std::uint8_t> der;
    };
    // Element 3 is the contract certificate and 1 and 2 are its sub CAs. Element 4 is the private
    // key, which is never handed out, and 0 is no element; for both the buffer must keep its 9.
    const Case cases[] = {{1, true, Der(PkiRole::MoSubCa1)},
                          {2, true, Der(PkiRole::MoSubCa2)},
                          {3, true, Der(PkiRole::Contract)},
                          {4, false, {9}},
                          {0, false, {9}}};
    // Reading does not mark the contract as sent, so slot 4 stays the first available one for the
    // whole loop.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> der{9};
        EXPECT_EQ(
            store->CCrt_GetFromFirstAvailableContr_element(der, static_cast<util::CONTRACT_ELEMENT_TYPE>(c.element)),
            c.given)
            << int(c.element);
        EXPECT_EQ(der, c.der) << int(c.element);
    }
    // One message for each of the two refused elements, 4 and 0.
    EXPECT_EQ(capture.Count("CCrt_GetFromFirstAvailableContr_element_ref - wrong elemType - this never should happen!"),
              2u);

    std::string text = "untouched";
    EXPECT_TRUE(store->GetContract_Emaid_impl(4, text));
    EXPECT_EQ(text, TestPki::kContractEmaid);
    EXPECT_TRUE(store->GetContract_SubjCommName_impl(4, text));
    EXPECT_EQ(text, TestPki::kContractEmaid) << "the contract certificate carries the EMAID as its common name";
    // Slot 3 exists but is empty, while 10 lies past the last slot; both must fail without
    // touching the text.
    for (std::uint8_t index : {3, 10}) {
        text = "untouched";
        EXPECT_FALSE(store->GetContract_Emaid_impl(index, text)) << int(index);
        EXPECT_FALSE(store->GetContract_SubjCommName_impl(index, text)) << int(index);
        EXPECT_EQ(text, "untouched");
    }
}

// Slot 7 gets its three certificates but no key, and slot 1 gets only a key, so neither holds all
// four elements.
TEST_F(ContractSlotsTest, APartlyInstalledSlotIsNotInstalledButItsObjectsAreListed) {
    const TestPki& pki = token.Pki();
    token.AddCertificate("5_37", pki.Certificate(PkiRole::MoSubCa1));
    token.AddCertificate("5_47", pki.Certificate(PkiRole::MoSubCa2));
    token.AddCertificate("5_57", pki.Certificate(PkiRole::Contract), TestPki::kContractEmaid);
    token.AddPrivateKey("5_61", pki.Key(PkiRole::Contract));
    StartUp(*store);
    EXPECT_FALSE(store->SM_PNC_AtLeastOneContractCertificatesInstalled_impl());
    EXPECT_FALSE(store->SM_PNC_AtLeastOneContractCertificatesValid_impl());

    struct Case {
        std::uint8_t element;
        std::uint8_t slot;
        bool answered;
        bool present;
    };
    // Element n has the label digit n + 2: element 4 in slot 1 is 5_61, which is there, and
    // element 4 in slot 7 is 5_67, which is not. Element 5 does not exist, so the query returns
    // false and also sets the flag to false.
    const Case cases[] = {
        {3, 7, true, true}, {4, 7, true, false}, {4, 1, true, true}, {1, 1, true, false}, {5, 7, false, false}};
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value shows that the call really wrote the
        // flag.
        bool present = !c.present;
        EXPECT_EQ(store->TEE_ExistElementByKeyId(util::E_ACET_Contract, c.element, present, c.slot), c.answered);
        EXPECT_EQ(present, c.present) << int(c.element) << " in slot " << int(c.slot);
    }
    bool present = true;
    EXPECT_FALSE(store->TEE_ExistElementByKeyId(util::E_ACET_Contract, 1, present, 10));
    EXPECT_TRUE(present) << "an unknown slot leaves the flag alone";

    std::forward_list<std::string> labels{"stale"};
    EXPECT_TRUE(store->GetFromAllContractsInstalled_AllCrtLabels(labels));
    // The comparison depends on order: the contract certificate comes first and the sub CAs after
    // it. The stale entry must be gone, as the call replaces the list.
    EXPECT_EQ(labels, (std::forward_list<std::string>{"5_57", "5_47", "5_37"}));
    EXPECT_TRUE(store->GetFromAllContractsInstalled_AllPrivKeyLabels(labels));
    EXPECT_EQ(labels, (std::forward_list<std::string>{"5_61"}));
    labels = {"stale"};
    // A type that is refused still empties the list, so a caller cannot go on with old labels.
    EXPECT_FALSE(store->GetFromAllContractsInstalled_AllObjTypeLabels(
        labels, static_cast<util::cryptolib_objects::ECryptolibObjectType>(1)));
    EXPECT_TRUE(labels.empty());
}

TEST_F(ContractSlotsTest, WithoutAuthenticTimeNoContractIsValidOrActive) {
    token.SeedContract(0);
    StartUp(*store);
    ASSERT_TRUE(store->CCrt_MarkTheFirstAvailableContract_Sent_impl());
    SetAuthenticTime(std::nullopt);
    // Clears what start-up logged, so that the messages checked below come from the refresh
    // without a time.
    capture.Clear();
    store->RefreshData_ContractsX(true);
    EXPECT_TRUE(store->SM_PNC_AtLeastOneContractCertificatesInstalled_impl());
    EXPECT_FALSE(store->SM_PNC_AtLeastOneContractCertificatesValid_impl());
    EXPECT_FALSE(store->CCrt_ActiveKey_Available_impl());
    std::string emaid;
    EXPECT_FALSE(store->GetContract_Emaid_impl(0, emaid));
    // The three certificates of slot 0 each need the time for their check. The private key 5_60
    // has no validity period and is not in the list.
    for (const char* label : {"5_30", "5_40", "5_50"}) {
        EXPECT_TRUE(capture.Contains(std::string("CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities FAILED - "
                                                 "because authtime not available -> label: ") +
                                     label));
    }
    // The time returns and the contract is valid again, but it has to be handed out anew to become
    // active.
    SetAuthenticTime(kInsideValidity);
    store->RefreshData_ContractsX(true);
    EXPECT_TRUE(store->SM_PNC_AtLeastOneContractCertificatesValid_impl());
    EXPECT_FALSE(store->CCrt_ActiveKey_Available_impl()) << "the active mark was lost with the validity";
}

TEST_F(ContractSlotsTest, AContractCertificateThatCannotBeReadMakesTheSlotNotValid) {
    const TestPki& pki = token.Pki();
    token.AddCertificate("5_33", pki.Certificate(PkiRole::MoSubCa1));
    token.AddCertificate("5_43", pki.Certificate(PkiRole::MoSubCa2));
    // This certificate is too long for the store to read, though its dates are fine. All four
    // objects are present, so the slot counts as installed but not as valid, and it is not offered
    // for sending.
    token.AddCertificate("5_53", OversizedCertificate("Contract"), TestPki::kContractEmaid);
    token.AddPrivateKey("5_63", pki.Key(PkiRole::Contract));
    StartUp(*store);
    EXPECT_TRUE(store->SM_PNC_AtLeastOneContractCertificatesInstalled_impl());
    EXPECT_FALSE(store->SM_PNC_AtLeastOneContractCertificatesValid_impl());
    EXPECT_FALSE(store->CCrt_ExistContractsAvailableToSend_impl());
}

}  // namespace
}  // namespace pnc::store_test
