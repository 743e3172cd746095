/*
 * Checks how the store judges the initial trust anchor, which is the private key 1_10 and the
 * certificates 1_11 to 1_15 on the token. It is complete when the key, the ECU certificate and the
 * PKI certificates are valid together with at least one of the two CA roots, 12 and 13. Tests
 * remove objects, take away the time or cut off the token, refresh the store and then compare
 * presence, validity and what is handed out. Presence and validity are kept apart: an element can
 * be known as present and still not be valid.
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

// The table of certificates serves both to put removed ones back and to say which DER the store
// must hand out.
class InitTrustAnchorTest : public CredentialStoreTest {
protected:
    struct Element {
        std::uint8_t key_id;
        PkiRole role;
    };
    // The key, 10, is left out because it is no certificate and is handled on its own in the
    // helpers below.
    static constexpr Element kCertificates[] = {{11, PkiRole::EcuBase},
                                                {12, PkiRole::OemRootCa},
                                                {13, PkiRole::OemRootCa2},
                                                {14, PkiRole::OemSubCa1},
                                                {15, PkiRole::OemSubCa2}};

    static std::string Label(std::uint8_t key_id) { return "1_" + std::to_string(key_id); }

    // Exactly one object must go: 12 removes the certificate 1_12 and 10 the private key 1_10. A
    // failed assertion ends only this helper, not the test that called it.
    void RemoveElement(std::uint8_t key_id) const {
        ASSERT_EQ(token.Remove(Label(key_id), key_id == 10 ? ObjectClass::PrivateKey : ObjectClass::Certificate), 1u);
    }
    // Puts back the same object from the test PKI, so that each case starts from a complete token.
    void RestoreElement(std::uint8_t key_id) const {
        if (key_id == 10) {
            token.AddPrivateKey(Label(key_id), token.Pki().Key(PkiRole::EcuBase));
            return;
        }
        for (const Element& element : kCertificates) {
            if (element.key_id == key_id) {
                token.AddCertificate(Label(key_id), token.Pki().Certificate(element.role));
            }
        }
    }
};

TEST_F(InitTrustAnchorTest, CompleteWhenTheMandatoryElementsAndOneCaRootAreValid) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> missing;
        bool complete;
        std::forward_list<util::INIT_TRUST_ANCH_ELEMENT_KEY_ID> ca_roots;
    };
    // Losing one CA root keeps the anchor complete, because the other stands in for it; losing
    // both does not. The expected lists have root 13 before root 12, and the comparison depends on
    // that order.
    const Case cases[] = {
        {"all six", {}, true, {util::E_ITA_KEY_ID_OEMRootCACrt_2, util::E_ITA_KEY_ID_OEMRootCACrt_1}},
        {"CA root 12 missing", {12}, true, {util::E_ITA_KEY_ID_OEMRootCACrt_2}},
        {"CA root 13 missing", {13}, true, {util::E_ITA_KEY_ID_OEMRootCACrt_1}},
        {"both CA roots missing", {12, 13}, false, {}},
        {"PKI certificate 14 missing",
         {14},
         false,
         {util::E_ITA_KEY_ID_OEMRootCACrt_2, util::E_ITA_KEY_ID_OEMRootCACrt_1}},
        {"ECU key missing", {10}, false, {util::E_ITA_KEY_ID_OEMRootCACrt_2, util::E_ITA_KEY_ID_OEMRootCACrt_1}},
    };
    StartUp(*store);
    for (const Case& c : cases) {
        for (std::uint8_t key_id : c.missing) {
            RemoveElement(key_id);
        }
        // The store learns of the removal only through this refresh.
        store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_InitTrustAnchor);
        EXPECT_EQ(store->SM_PNC_AllInitialTrustAnchorValid_impl(), c.complete) << c.name;
        // The list starts with the ECU key as a stale entry, so a match also shows that the call
        // replaced the old content, even when no root is left.
        std::forward_list<util::INIT_TRUST_ANCH_ELEMENT_KEY_ID> ca_roots{util::E_ITA_KEY_ID_ECU_PK};
        EXPECT_EQ(store->GetAvailableITA_CARootCertificates_Id(ca_roots), !c.ca_roots.empty()) << c.name;
        EXPECT_EQ(ca_roots, c.ca_roots) << c.name;
        for (std::uint8_t key_id : c.missing) {
            bool present = true;
            // The query succeeds because the element is a known one; only the flag says that it is
            // absent.
            EXPECT_TRUE(store->TEE_ExistElementByKeyId(util::E_ACET_InitTrustAnchor, key_id, present, 0)) << c.name;
            EXPECT_FALSE(present) << c.name;
            RestoreElement(key_id);
        }
    }
}

TEST_F(InitTrustAnchorTest, CertificatesAreHandedOutButNeverTheKey) {
    StartUp(*store);
    for (const Element& element : kCertificates) {
        std::vector<std::uint8_t> der;
        EXPECT_TRUE(store->Get_InitTrustAnchorCrt_by_KeyId_impl(
            static_cast<util::INIT_TRUST_ANCH_ELEMENT_KEY_ID>(element.key_id), der))
            << int(element.key_id);
        EXPECT_EQ(der, Der(element.role)) << int(element.key_id);
    }
    // The refused call must empty the buffer, so it starts with an octet in it.
    std::vector<std::uint8_t> der{1};
    EXPECT_FALSE(store->Get_InitTrustAnchorCrt_by_KeyId_impl(util::E_ITA_KEY_ID_ECU_PK, der));
    EXPECT_TRUE(der.empty());
    bool present = true;
    // Number 9 lies just below the first element, so the query fails and clears the flag. The next
    // query has to set it again for the key.
    EXPECT_FALSE(store->TEE_ExistElementByKeyId(util::E_ACET_InitTrustAnchor, 9, present, 0));
    EXPECT_FALSE(present);
    EXPECT_TRUE(store->TEE_ExistElementByKeyId(util::E_ACET_InitTrustAnchor, 10, present, 0));
    EXPECT_TRUE(present);
}

TEST_F(InitTrustAnchorTest, WithoutAuthenticTimeOnlyTheKeyIsValid) {
    // The time is taken away before start-up, so the very first refresh already runs without it.
    SetAuthenticTime(std::nullopt);
    StartUp(*store);
    EXPECT_FALSE(store->SM_PNC_AllInitialTrustAnchorValid_impl());
    EXPECT_TRUE(store->CheckITA_ElementIsValid(util::E_ITA_KEY_ID_ECU_PK));
    for (const Element& element : kCertificates) {
        EXPECT_FALSE(store->CheckITA_ElementIsValid(static_cast<util::INIT_TRUST_ANCH_ELEMENT_KEY_ID>(element.key_id)));
        // Start-up refreshes the trust anchor once, which gives exactly one message for each
        // certificate.
        EXPECT_EQ(capture.Count("CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities FAILED - because "
                                "authtime not available -> label: " +
                                Label(element.key_id)),
                  1u);
    }
}

TEST_F(InitTrustAnchorTest, AnUnreachableTokenKeepsPresenceButNothingIsValid) {
    // The first refresh has to reach the token, since it supplies the presence that must survive
    // the failed one.
    StartUp(*store);
    ASSERT_TRUE(store->SM_PNC_AllInitialTrustAnchorValid_impl());
    MakeTokenUnreachable();
    store->RefreshData_InitTrustAnchor();
    EXPECT_TRUE(capture.Contains(
        "CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckWhichInitTrustAnchorArePresentInStore_ByLabel - ORTA elements:"));
    EXPECT_FALSE(store->SM_PNC_AllInitialTrustAnchorValid_impl());
    bool present = false;
    EXPECT_TRUE(store->TEE_ExistElementByKeyId(util::E_ACET_InitTrustAnchor, 12, present, 0));
    EXPECT_TRUE(present) << "the last known presence stays";
    std::vector<std::uint8_t> der;
    EXPECT_FALSE(store->Get_InitTrustAnchorCrt_by_KeyId_impl(util::E_ITA_KEY_ID_ECUBaseCrt, der));
    // The label is set for the whole process, so it is put back for the tests that follow.
    MakeTokenReachable();
}

}  // namespace
}  // namespace pnc::store_test
