/*
 * Checks how refresh groups of the credential store update the validity of trust anchor, root,
 * contract and vehicle records, and how often the token is listed on the way. The fixture seeds
 * one valid item of each kind; the tests build or start a store, refresh it by group and compare
 * four validity flags. Token listings are counted through captured log lines, so the capture has
 * to be cleared right before the refresh under test. Later tests cut the token off to see what is
 * lost, what is kept and what comes back, and a counting wrapper checks that connects and
 * disconnects balance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;

// The real wrapper over the real token, counting the uses of its connection.
class CountingWrapper : public pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA {
public:
    // Counts the attempt before passing it on, so a connect that fails is counted as well.
    bool Connect_tee() const override {
        ++connects;
        return CCryptoLibraryWrapperBotan_new_NUVA::Connect_tee();
    }
    void Disconnect_tee() override {
        ++disconnects;
        CCryptoLibraryWrapperBotan_new_NUVA::Disconnect_tee();
    }

    // Mutable because Connect_tee is const and still has to count.
    mutable std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
};

class RefreshGroupsTest : public CredentialStoreTest {
protected:
    // Seeds index 0 of the V2G roots, the contracts and the vehicle data. No trust anchor is
    // seeded here, yet the tests expect it to be valid, so the base fixture has to supply it.
    RefreshGroupsTest() {
        SeedDistinctRoot(true, 0);
        token.SeedContract(0);
        token.SeedVehicle(0);
    }

    // How often the token inventory was listed since the capture was cleared.
    std::size_t InventoryReads() const {
        // The store offers no counter for its listings, so the log line written with a listing
        // stands in for one. Changing that log text makes the count drop to zero.
        const auto lines = capture.Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.text.find("Init the periodically check (startup also)") != std::string::npos;
        }));
    }

    // The order of the flags matters: the tables and expectations below fill them by position, as
    // trust anchor, V2G root, contract, vehicle.
    struct State {
        bool trust_anchor_complete;
        bool root_valid;
        bool contract_valid;
        bool vehicle_valid;
        bool operator==(const State& other) const {
            return trust_anchor_complete == other.trust_anchor_complete && root_valid == other.root_valid &&
                   contract_valid == other.contract_valid && vehicle_valid == other.vehicle_valid;
        }
    };

    // Asks for V2G roots alone, since the fixture seeds no PE root.
    static State StateOf(const Store& store) {
        return {store.SM_PNC_AllInitialTrustAnchorValid_impl(),
                store.SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_V2G),
                store.SM_PNC_AtLeastOneContractCertificatesValid_impl(), store.SM_PNC_VehicleCrtAndKeyValid_impl()};
    }
};

TEST_F(RefreshGroupsTest, EachGroupRefreshesItsRecordsWithOneInventoryRead) {
    struct Case {
        std::uint8_t group;
        State state;
        std::size_t inventory_reads;
    };
    // Groups 2, 3 and 4 cost one listing apiece, and group 5, which covers them all, still costs
    // one rather than three because they share it. The trust anchor in group 1 needs no listing.
    // Group 6 is group 5 without the trust anchor, and groups 0 and 7 refresh nothing.
    const Case cases[] = {
        {0, {false, false, false, false}, 0}, {1, {true, false, false, false}, 0},  {2, {false, true, false, false}, 1},
        {3, {false, false, true, false}, 1},  {4, {false, false, false, true}, 1},  {5, {true, true, true, true}, 1},
        {6, {false, true, true, true}, 1},    {7, {false, false, false, false}, 0},
    };
    for (const Case& c : cases) {
        // A new store for every case keeps flags set by an earlier group out of the result. The
        // builds alone leave all four flags false, as groups 0 and 7 show, so a true flag comes
        // from the refresh.
        Store fresh(wrapper);
        fresh.BuildAndCheck_InitTrustAnchor();
        fresh.BuildAndCheck_CertificatesX();
        fresh.BuildAndCheck_ContractsX();
        fresh.BuildAndCheck_VehicleData();
        // Drops whatever the builds logged, so that the count covers the refresh alone.
        capture.Clear();
        fresh.SM_PNC_CCH_RefreshDataType(static_cast<Store::EPncAuthenticationDataBaseType>(c.group));
        const State state = StateOf(fresh);
        EXPECT_TRUE(state == c.state) << "group " << int(c.group);
        EXPECT_EQ(InventoryReads(), c.inventory_reads) << "group " << int(c.group);
    }
}

TEST_F(RefreshGroupsTest, RefreshesWithoutReReadingReuseTheLastInventory) {
    StartUp(*store);
    // The contract arrives after the store has listed the token, so the token and the remembered
    // inventory now differ.
    token.SeedContract(1);
    // False means no new listing: the contracts are checked against the inventory from start-up.
    // The group refresh further down lists the token again and finds slot 1.
    store->RefreshData_ContractsX(false);
    std::string emaid;
    EXPECT_FALSE(store->GetContract_Emaid_impl(1, emaid)) << "the inventory of the last re-read does not list slot 1";
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_Contracts);
    EXPECT_TRUE(store->GetContract_Emaid_impl(1, emaid));
}

TEST_F(RefreshGroupsTest, ARefreshWithTheTokenUnreachableLeavesNothingUsable) {
    StartUp(*store);
    ASSERT_TRUE(StateOf(*store) == (State{true, true, true, true}));
    // Both marks are set while the token still answers, so that the outage has a send mark and an
    // active contract to act on.
    ASSERT_TRUE(store->MarkFirstCertificateToSend_impl());
    ASSERT_TRUE(store->CCrt_MarkTheFirstAvailableContract_Sent_impl());

    MakeTokenUnreachable();
    capture.Clear();
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    EXPECT_TRUE(StateOf(*store) == (State{false, false, false, false}));
    EXPECT_FALSE(store->AtLeastOneRootCACertificatesInstalled_impl(util::E_CET_V2G_or_PE))
        << "the root CA refresh could not re-read the inventory";
    EXPECT_TRUE(store->SM_PNC_AtLeastOneContractCertificatesInstalled_impl())
        << "the refreshes after it reuse the inventory last read";
    EXPECT_TRUE(store->VCrt_ExistInstalledVehicleData_impl());
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G), 0);
    EXPECT_FALSE(store->ExistCertificateMarkedToSend_impl());
    EXPECT_FALSE(store->CCrt_ActiveKey_Available_impl());
    // A failed signature must leave the caller's buffer as it was, hence the comparison with the
    // same three bytes after both calls.
    std::vector<std::uint8_t> data{1, 2, 3};
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_pub_signt(data));
    EXPECT_FALSE(store->SignChlg_SignTheCertificate_priv_signt(data));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(capture.Count("CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv FAILED because of some "
                            "issue with the TEE connection!"),
              2u);
    EXPECT_EQ(capture.Count("CCH_ImplApiBotanNUVA_Contracts::CheckContractsValidities FAILED because of some issue "
                            "with the TEE connection!"),
              1u);
    EXPECT_EQ(capture.Count("CCH_ImplApiBotanNUVA_InitTrustAnchor::CheckInitTrustAnchorValidities FAILED because of "
                            "some issue with the TEE connection!"),
              1u);
    EXPECT_EQ(capture.Count("[CCH_ImplApiBotanNUVA_VehicleCrt::BuildVehicleCrtData] Building process of the vehicle "
                            "certificate raw data failed..."),
              1u);

    MakeTokenReachable();
    // The failed listing did not wipe the inventory read earlier, so a refresh without a listing
    // is enough to make the root valid again once the token answers.
    store->RefreshData_CertificatesX(false);
    EXPECT_TRUE(store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_V2G))
        << "without a re-read, presence comes from the inventory read before the token went away";
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    EXPECT_TRUE(StateOf(*store) == (State{true, true, true, true}));
    // During the outage the active key was reported as unavailable, but the mark itself stayed on
    // the contract. Once the contract is valid again the key is available without marking it anew.
    EXPECT_TRUE(store->CCrt_ActiveKey_Available_impl())
        << "a validity check that could not reach the token did not take the active mark";
}

TEST_F(RefreshGroupsTest, EveryTokenStepEndsItsUseOfTheConnectionAlsoWhenItFailed) {
    // The test keeps its own share of the wrapper so that it can read the counters after handing
    // it to the store.
    const auto counting = std::make_shared<CountingWrapper>();
    Store counted(counting);
    // One store and one pair of counters serve both rounds, so the second comparison also includes
    // the calls of the first.
    for (bool reachable : {true, false}) {
        if (reachable) {
            MakeTokenReachable();
        } else {
            MakeTokenUnreachable();
        }
        StartUp(counted);
        counted.SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
        counted.CCrt_MarkTheFirstAvailableContract_Sent_impl();
        std::vector<std::uint8_t> data(32, 7);
        counted.SignChlg_SignTheCertificate_pub_signt(data);
        counted.SignChlg_SignTheCertificate_priv_signt(data);
        EXPECT_GT(counting->connects.load(), 0) << (reachable ? "reachable" : "unreachable");
        // Equal totals mean that a failed step or a failed connect is also followed by its
        // disconnect. A path that returned early without one would leave connects ahead.
        EXPECT_EQ(counting->connects.load(), counting->disconnects.load()) << (reachable ? "reachable" : "unreachable");
    }
    MakeTokenReachable();
}

}  // namespace
}  // namespace pnc::store_test
