/*
 * Checks the plain records behind the credential store and the lookups by category built on them.
 * The first tests work on the records directly and fix which fields a reset clears and which it
 * leaves, since labels and indexes set by the build must outlast every refresh. The later ones go
 * through a store: labels are unknown until it has been started, after which category, key id and
 * contract index select one. The last test runs the same paths with no token wrapper at all.
 */
#include <gtest/gtest.h>

#include <forward_list>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Base.h"
#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

using pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::CCH_ImplApiBotanNUVA_Base;
namespace util = pnc::pnc_utilities;

// Opens the shared records of a freshly built base to the test.
class InspectableBase : public CCH_ImplApiBotanNUVA_Base {
public:
    using CCH_ImplApiBotanNUVA_Base::m_contract_data;
    using CCH_ImplApiBotanNUVA_Base::m_crt_data_pe;
    using CCH_ImplApiBotanNUVA_Base::m_crt_data_v2g;
    using CCH_ImplApiBotanNUVA_Base::m_ita_data;
    using CCH_ImplApiBotanNUVA_Base::m_slots_pe;
    using CCH_ImplApiBotanNUVA_Base::m_slots_v2g;
    using CCH_ImplApiBotanNUVA_Base::ResetContractKey_ActiveStatus;
};

TEST(StoreRecordsTest, AFreshBaseHoldsNothingAndKnowsItsEnvironmentsAndKinds) {
    const InspectableBase base;
    for (const auto& slot : base.m_crt_data_v2g) {
        EXPECT_EQ(slot.m_env_type, util::E_CET_V2G);
    }
    for (const auto& slot : base.m_crt_data_pe) {
        EXPECT_EQ(slot.m_env_type, util::E_CET_PE);
    }
    // Walks both environments through pointers, so the records are inspected in place and not
    // copied.
    for (const auto* slots : {&base.m_crt_data_v2g, &base.m_crt_data_pe}) {
        for (const auto& slot : *slots) {
            EXPECT_EQ(slot.m_idx, 0);
            EXPECT_TRUE(slot.m_label.empty());
            EXPECT_FALSE(slot.m_installed || slot.m_valid || slot.m_marked_to_send);
        }
    }
    EXPECT_TRUE(base.m_slots_v2g.none());
    EXPECT_TRUE(base.m_slots_pe.none());
    for (std::size_t p = 0; p < base.m_ita_data.size(); ++p) {
        // Element 0 is of kind 1 and all later elements are of kind 2.
        EXPECT_EQ(base.m_ita_data[p].m_obj_kind, p == 0 ? 1 : 2) << "element " << p;
        EXPECT_TRUE(base.m_ita_data[p].m_mandatory) << "element " << p;
    }
}

TEST(StoreRecordsTest, ResetsForgetTheRefreshButKeepWhatTheBuildSet) {
    CCH_ImplApiBotanNUVA_Base::SCertificateDataX slot(util::E_CET_PE);
    slot.m_label = "5_13";
    slot.m_idx = 2;
    // Every flag is raised first, so that a reset which forgets one is noticed.
    slot.m_installed = slot.m_valid = slot.m_marked_to_send = true;
    slot.m_raw_crt = {1};
    slot.m_hash_value = {2};
    // Clears what a refresh found out, namely flags, raw certificate and hash. Label, index and
    // environment say which slot this is, and the next refresh still needs them.
    slot.Reset();
    EXPECT_FALSE(slot.m_installed || slot.m_valid || slot.m_marked_to_send);
    EXPECT_TRUE(slot.m_raw_crt.empty() && slot.m_hash_value.empty());
    EXPECT_EQ(slot.m_label, "5_13");
    EXPECT_EQ(slot.m_idx, 2);
    EXPECT_EQ(slot.m_env_type, util::E_CET_PE);

    CCH_ImplApiBotanNUVA_Base::CContractData contract;
    contract.m_label_crt = "5_53";
    contract.m_installed = contract.m_valid = contract.m_sent = contract.m_active = true;
    contract.m_emaid = "EMAID";
    // One flag for each of the four objects of a contract, held as a tuple and compared as a whole
    // below.
    contract.m_objects_present = {true, true, true, true};
    contract.m_raw_crt = {3};
    // The active mark is the one flag that outlasts this reset. If it were cleared here, each
    // refresh would make the store forget which contract is in use.
    contract.Reset();
    EXPECT_FALSE(contract.m_installed || contract.m_valid || contract.m_sent);
    EXPECT_TRUE(contract.m_active) << "only a failed validity check or another mark clears it";
    EXPECT_TRUE(contract.m_emaid.empty() && contract.m_raw_crt.empty());
    EXPECT_EQ(contract.m_objects_present, std::make_tuple(false, false, false, false));
    EXPECT_EQ(contract.m_label_crt, "5_53");

    CCH_ImplApiBotanNUVA_Base::CInitTrustAnchorData element;
    element.m_present = element.m_valid = true;
    element.m_raw = {4};
    // Presence survives while validity and raw data go, unlike the contract and vehicle records,
    // whose reset also clears the installed flag.
    element.Reset();
    EXPECT_TRUE(element.m_present) << "kept when the token cannot be reached";
    EXPECT_FALSE(element.m_valid);
    EXPECT_TRUE(element.m_raw.empty());

    CCH_ImplApiBotanNUVA_Base::CVehicleData vehicle;
    vehicle.m_label_crt = "5_70";
    vehicle.m_installed = vehicle.m_valid = true;
    vehicle.m_serial_nr = "42";
    vehicle.m_objects_present = {true, true, true, true, true};
    // Works like the contract reset but over five object flags, and there is no active mark to
    // keep.
    vehicle.Reset();
    EXPECT_FALSE(vehicle.m_installed || vehicle.m_valid);
    EXPECT_TRUE(vehicle.m_serial_nr.empty());
    EXPECT_EQ(vehicle.m_objects_present, std::make_tuple(false, false, false, false, false));
    EXPECT_EQ(vehicle.m_label_crt, "5_70");
}

TEST(StoreRecordsTest, ClearingTheActiveKeyTouchesNothingElse) {
    InspectableBase base;
    // Two contracts are marked at once, which shows that the call clears every mark and does not
    // stop at the first one found.
    base.m_contract_data[2].m_active = base.m_contract_data[7].m_active = true;
    base.m_contract_data[7].m_sent = true;
    base.ResetContractKey_ActiveStatus();
    for (const auto& contract : base.m_contract_data) {
        EXPECT_FALSE(contract.m_active);
    }
    EXPECT_TRUE(base.m_contract_data[7].m_sent);
}

using StoreDispatchTest = CredentialStoreTest;

TEST_F(StoreDispatchTest, LabelsAreHandedOutByCategoryOnceBuilt) {
    struct Case {
        std::uint8_t category;
        std::uint8_t key_id;
        std::uint8_t contract_index;
        bool found;
        const char* label;
    };
    // Category 1 accepts key ids 10 to 15 and puts them straight into the label. Categories 2 and
    // 3 count up from 5_21 and 5_11. In category 4 the key picks a row of ten and the contract
    // index the place in it: key 2 with index 7 gives 40 + 7, so 5_47, and index 10 is out of
    // range. Category 5 has a fixed label for each of its keys 1 to 5.
    const Case cases[] = {
        {1, 10, 0, true, "1_10"}, {1, 15, 0, true, "1_15"}, {1, 9, 0, false, ""},    {1, 16, 0, false, ""},
        {2, 0, 0, true, "5_21"},  {2, 4, 0, true, "5_25"},  {2, 5, 0, false, ""},    {3, 0, 0, true, "5_11"},
        {3, 4, 0, true, "5_15"},  {4, 1, 7, true, "5_37"},  {4, 2, 7, true, "5_47"}, {4, 3, 0, true, "5_50"},
        {4, 4, 9, true, "5_69"},  {4, 5, 7, false, ""},     {4, 1, 10, false, ""},   {5, 1, 0, true, "5_70"},
        {5, 2, 0, true, "5_80"},  {5, 3, 0, true, "5_71"},  {5, 4, 0, true, "5_81"}, {5, 5, 0, true, "5_91"},
        {5, 0, 0, false, ""},     {5, 6, 0, false, ""},     {0, 1, 0, false, ""},    {6, 1, 0, false, ""},
    };
    std::string label;
    for (const auto& c : cases) {
        label.clear();
        // The return value is left unchecked before the build; what matters is that no label comes
        // out.
        store->TEE_GetElementLabelByKeyId(static_cast<util::AUTH_CATEGORY_ELEMENT_TYPE>(c.category), c.key_id, label,
                                          c.contract_index);
        EXPECT_TRUE(label.empty()) << "before the build, category " << int(c.category) << " key " << int(c.key_id);
    }
    StartUp(*store);
    for (const auto& c : cases) {
        // Clearing between cases keeps the label of the previous case from showing up where a
        // failed lookup is expected to give an empty one.
        label.clear();
        EXPECT_EQ(store->TEE_GetElementLabelByKeyId(static_cast<util::AUTH_CATEGORY_ELEMENT_TYPE>(c.category), c.key_id,
                                                    label, c.contract_index),
                  c.found)
            << "category " << int(c.category) << " key " << int(c.key_id);
        EXPECT_EQ(label, c.label) << "category " << int(c.category) << " key " << int(c.key_id);
    }
}

TEST_F(StoreDispatchTest, LabelListsAndPresenceByCategory) {
    StartUp(*store);
    // The old entry has to vanish, because this query replaces the list. The labels come in
    // ascending order and are complete although no PE root was seeded: they name slots, not
    // installed certificates.
    std::forward_list<std::string> labels{"stale"};
    EXPECT_TRUE(store->GetAllTEE_ElementLabels_byCategory(util::E_ACET_PERootCA, labels));
    EXPECT_EQ(labels, (std::forward_list<std::string>{"5_11", "5_12", "5_13", "5_14", "5_15"}));
    // Full label lists exist for the two root categories alone. The others, and the unknown values
    // 0 and 6, fail and still empty the list.
    for (std::uint8_t category : {1, 4, 5, 0, 6}) {
        labels = {"stale"};
        EXPECT_FALSE(
            store->GetAllTEE_ElementLabels_byCategory(static_cast<util::AUTH_CATEGORY_ELEMENT_TYPE>(category), labels))
            << int(category);
        EXPECT_TRUE(labels.empty()) << int(category);
        labels = {"stale"};
        // This query differs by listing installed elements, and for these categories it must also
        // remove the old entry.
        store->GetTEEInstalledElementLabels_byCategory(static_cast<util::AUTH_CATEGORY_ELEMENT_TYPE>(category), labels);
        EXPECT_TRUE(labels.empty()) << int(category);
    }
    // Both starting values are tried, since a call that always wrote false would go unnoticed with
    // false alone.
    for (bool preset : {false, true}) {
        bool present = preset;
        EXPECT_FALSE(store->TEE_ExistElementByKeyId(util::E_ACET_V2GRootCA, 0, present, 0));
        EXPECT_FALSE(store->TEE_ExistElementByKeyId(util::E_ACET_PERootCA, 0, present, 0));
        EXPECT_EQ(present, preset) << "root CA presence is not answered here and leaves the flag alone";
    }
    bool present = false;
    // Key id 11 is found although this test seeds nothing itself, so the trust anchor comes from
    // the fixture.
    EXPECT_TRUE(store->TEE_ExistElementByKeyId(util::E_ACET_InitTrustAnchor, 11, present, 0));
    EXPECT_TRUE(present);
    EXPECT_FALSE(store->TEE_ExistElementByKeyId(static_cast<util::AUTH_CATEGORY_ELEMENT_TYPE>(6), 1, present, 0));
}

TEST_F(StoreDispatchTest, WithoutAWrapperEveryTokenAccessFailsAndNothingIsPresent) {
    // Hides the fixture's store of the same name, so everything below uses the one without a
    // wrapper.
    Store store(nullptr);
    // Start-up must get through without a wrapper, as must the refresh after it. The failures show
    // up in the answers and in the log.
    StartUp(store);
    store.SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    EXPECT_FALSE(store.SM_PNC_AllInitialTrustAnchorValid_impl());
    EXPECT_FALSE(store.AtLeastOneRootCACertificatesInstalled_impl(util::E_CET_V2G_or_PE));
    EXPECT_FALSE(store.SM_PNC_AtLeastOneContractCertificatesInstalled_impl());
    EXPECT_FALSE(store.VCrt_ExistInstalledVehicleData_impl());
    EXPECT_FALSE(store.MarkFirstCertificateToSend_impl());
    EXPECT_FALSE(store.CCrt_MarkTheFirstAvailableContract_Sent_impl());
    std::vector<std::uint8_t> data{1, 2, 3};
    EXPECT_FALSE(store.SignChlg_SignTheCertificate_pub_signt(data));
    EXPECT_FALSE(store.SignChlg_SignTheCertificate_priv_signt(data));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
    std::string label;
    // The lookup succeeds even so, but the label ends after 5_7 where a store with a token gives
    // 5_70. The final digit depends on something read from the token, so a true result alone does
    // not mean the label is complete.
    EXPECT_TRUE(store.TEE_GetElementLabelByKeyId(util::E_ACET_Vehicle, 1, label, 0));
    EXPECT_EQ(label, "5_7") << "without the token the label set is not known";
    // These are the messages also logged when the token is unreachable, so having no wrapper is
    // handled as a failed connection.
    EXPECT_TRUE(
        capture.Contains("CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities FAILED because of some issue with "
                         "the TEE connection!"));
    EXPECT_TRUE(
        capture.Contains("CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities FAILED because "
                         "of some issue with the TEE connection!"));
}

}  // namespace
}  // namespace pnc::store_test
