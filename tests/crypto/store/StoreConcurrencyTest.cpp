/*
 * Runs refreshes on one thread while two others query, mark and sign on the same store, and counts
 * answers that do not fit a single refresh. The refresher switches authentic time off and on, so
 * the records swing between nothing valid and everything valid. The readers accept either state
 * but no mixture of them, and keep going until the refresher clears a shared flag. Expected values
 * are computed before the threads start and are only read afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;
using pnc::test::BoundedThread;
using provisioning::PkiRole;

using StoreConcurrencyTest = CredentialStoreTest;

// Refreshes rewrite every record while the charging side, the state machine
// and the zorn side read and mark on their own threads. Readers must only
// ever see the records of one refresh or the next, never a mix, and never
// touch records being rewritten.
TEST_F(StoreConcurrencyTest, QueriesAndMarksRaceRefreshesAndLabelBuilds) {
    // Two roots with a gap between them, at indexes 0 and 2, give bit value 5 when both are valid.
    // A half-finished refresh would show up as 1 or 4.
    const auto v2g1 = SeedDistinctRoot(true, 0);
    const auto v2g3 = SeedDistinctRoot(true, 2);
    token.SeedContract(2);
    token.SeedContract(5);
    token.SeedVehicle(0);
    StartUp(*store);
    const std::vector<std::uint8_t> contract_der = Der(PkiRole::Contract);
    const std::vector<std::uint8_t> vehicle_der = Der(PkiRole::Vehicle);
    const std::vector<std::uint8_t> v2g1_fingerprint = Fingerprint(v2g1);
    const std::vector<std::vector<std::uint8_t>> root_ders{v2g1.BER_encode(), v2g3.BER_encode()};

    std::atomic<bool> refreshing{true};
    std::atomic<int> inconsistencies{0};
    // Threads add mismatches to an atomic counter, and the test asserts once on it after the
    // joins.
    const auto check = [&inconsistencies](bool consistent) {
        if (!consistent) {
            ++inconsistencies;
        }
    };

    BoundedThread refresher([&] {
        for (int round = 0; round < 8; ++round) {
            // Every other round without authentic time: all valid, then none.
            if (round % 2 == 0) {
                SetAuthenticTime(std::nullopt);
            } else {
                SetAuthenticTime(kInsideValidity);
            }
            // Rounds 0 and 1 of every four refresh everything, rounds 2 and 3 leave out the trust
            // anchor. Since time alternates by round, both groups run with and without it. Round
            // 7, the last, has time available.
            store->SM_PNC_CCH_RefreshDataType(round % 4 < 2 ? Store::E_PADBT_All
                                                            : Store::E_PADBT_AllButInitTrustAnchor);
            // Rebuilds the vehicle labels while the third thread looks one up, so the build has to
            // be guarded against readers as well as the refresh.
            store->BuildAndCheck_VehicleData();
        }
        // Cleared after the last round. The readers test it at the end of their loops, so they
        // complete at least one pass however fast the refresher is.
        refreshing = false;
    });
    BoundedThread charging_side([&] {
        do {
            const auto bits = store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G);
            check(bits == 0 || bits == 5);
            const auto fingerprint = store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot1);
            check(fingerprint.empty() || fingerprint == v2g1_fingerprint);
            store->ResetAuthenticationInterrogationManagementX();
            if (store->MarkFirstCertificateToSend_impl()) {
                do {
                    std::vector<std::uint8_t> der;
                    // A refresh may drop the mark between setting it and reading it, so failure is
                    // allowed here. The buffer must then be empty, not partly filled.
                    if (store->GetMarkedCertificate_ByteRawData_impl(der)) {
                        check(der == root_ders[0] || der == root_ders[1]);
                    } else {
                        check(der.empty());
                    }
                } while (store->MarkNextCertificateToSend_impl());
            }
            std::vector<std::uint8_t> der;
            // Contracts 2 and 5 are both seeded, and whichever comes first must return the same
            // expected certificate.
            if (store->CCrt_GetFromFirstAvailableContr_element(der, util::E_CONTR_ContractCrt)) {
                check(der == contract_der);
            }
            store->CCrt_MarkTheFirstAvailableContract_Sent_impl();
            std::vector<std::uint8_t> signature{1, 2, 3};
            if (store->SignChlg_SignTheCertificate_priv_signt(signature)) {
                // Success replaces the three input bytes with a 64-byte signature. Failure is
                // acceptable, because the contract may just have lost its validity or its active
                // mark.
                check(signature.size() == 64);
            }
        } while (refreshing);
    });
    BoundedThread state_machine_and_zorn([&] {
        do {
            store->SM_PNC_AllInitialTrustAnchorValid_impl();
            store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_V2G_or_PE);
            std::string text;
            // Index 5 is the second seeded contract. Its EMAID may be missing between refreshes,
            // but if one is returned it has to be complete.
            if (store->GetContract_Emaid_impl(5, text)) {
                check(text == provisioning::TestPki::kContractEmaid);
            }
            if (store->GetVehicleCrt_SerialNumber_impl(text)) {
                check(!text.empty());
            }
            std::vector<std::uint8_t> der;
            if (store->VCrt_GetVehicleData_element(der, util::E_VEH_Certificate)) {
                check(der == vehicle_der);
            }
            std::string label;
            // No condition guards this check: labels come from the build and not from validity, so
            // the lookup must succeed in every round.
            check(store->TEE_GetElementLabelByKeyId(util::E_ACET_Vehicle, 1, label, 0) && label == "5_70");
            std::forward_list<std::string> labels;
            check(store->GetAllTEE_ElementLabels_byCategory(util::E_ACET_V2GRootCA, labels));
        } while (refreshing);
    });
    // The refresher is joined first because the other two loops cannot end before it clears the
    // flag.
    refresher.Join(std::chrono::minutes(5));
    charging_side.Join(std::chrono::minutes(5));
    state_machine_and_zorn.Join(std::chrono::minutes(5));
    EXPECT_EQ(inconsistencies.load(), 0);
}

}  // namespace
}  // namespace pnc::store_test
