/*
 * Checks what the store reports about V2G and PE root certificate slots, and how it steps through
 * the valid ones when sending them. Each test seeds slots on the token, starts the store and
 * compares bit sets, fingerprints, indexes and labels with the seeded certificates. Installed and
 * valid are kept apart throughout: an expired, oversized or undatable certificate is not valid.
 * The send mark is state inside the store, so the marking calls depend on their order and a
 * refresh ends the sequence.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <forward_list>
#include <string>
#include <vector>

#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;
using provisioning::PkiRole;

using RootCaSlotsTest = CredentialStoreTest;

TEST_F(RootCaSlotsTest, ValidSlotsGiveTheBitSetsFingerprintsAndIndexes) {
    // Seed indexes start at 0 while slot names start at 1, so index 2 is slot 3 and carries the
    // label 5_23. Index 3, slot 4, gets a certificate that is installed but expired.
    const auto slot1 = SeedDistinctRoot(true, 0);
    const auto slot3 = SeedDistinctRoot(true, 2);
    token.SeedRootCertificate(true, 3, ExpiredCertificate("V2G Root CA 4"));
    StartUp(*store);

    // Bit n stands for slot index n: index 0 gives 1 and index 2 gives 4, together 5. Had the
    // expired slot at index 3 counted, the result would be 13.
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G), 5);
    EXPECT_EQ(store->GetSlotBitIndexes_bitset_impl(util::E_CET_V2G), std::bitset<8>("00000101"));
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_PE), 0);
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G_or_PE), 0) << "anything but V2G reads the PE bits";

    EXPECT_EQ(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot1), Fingerprint(slot1));
    EXPECT_EQ(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot3), Fingerprint(slot3));
    EXPECT_EQ(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot3).size(), 20u);
    EXPECT_TRUE(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot2).empty()) << "empty slot";
    EXPECT_TRUE(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot4).empty()) << "expired slot";
    EXPECT_TRUE(store->GetCertificateHashValue_V2G_impl(static_cast<util::ECertificateSlotIdx_V2G>(5)).empty());
    EXPECT_TRUE(store->GetCertificateHashValue_PE_impl(util::E_CSI_PE_Slot1).empty());

    // These are slot indexes starting at 0, so 2 and 0 mean slots 3 and 1. The failing PE query
    // further down also empties the list, so no V2G result is left in it.
    std::forward_list<std::uint8_t> indexes;
    EXPECT_TRUE(store->GetAvailable_CARootCertificates_Id(util::E_CET_V2G, indexes));
    EXPECT_EQ(indexes, (std::forward_list<std::uint8_t>{2, 0})) << "highest index first";
    EXPECT_FALSE(store->GetAvailable_CARootCertificates_Id(util::E_CET_PE, indexes));
    EXPECT_TRUE(indexes.empty());

    // Unlike the index query, this call adds to the list instead of replacing it, which the preset
    // entry shows. Label 5_24 belongs to the expired slot.
    std::forward_list<std::string> labels{"L"};
    store->GetInstalledCARootCrt_Labels(util::E_CET_V2G, labels);
    EXPECT_EQ(labels, (std::forward_list<std::string>{"5_24", "5_23", "5_21", "L"}))
        << "installed, expired or not, from the highest slot down, ahead of what the list held";

    EXPECT_TRUE(store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_V2G));
    EXPECT_FALSE(store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_PE));
    EXPECT_TRUE(store->AtLeastOneRootCACertificatesInstalled_impl(util::E_CET_V2G_or_PE));
    EXPECT_FALSE(store->AtLeastOneRootCACertificatesInstalled_impl(util::E_CET_PE));
}

TEST_F(RootCaSlotsTest, OnlyAPeSlotValidAnswersTheEnvironmentQueries) {
    SeedDistinctRoot(false, 4);
    StartUp(*store);
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G), 0);
    // PE index 4 sets bit 4, which is 16.
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_PE), 16);
    struct Case {
        std::uint8_t environment;
        bool valid;
    };
    // The single PE slot answers for environments 2 and 3 but not for 1. Values 0 and 4 get a
    // plain no, although the bit query treats anything but V2G as PE.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}, Case{0, false}}) {
        const auto environment = static_cast<util::ECertificateEnvironmetType>(c.environment);
        EXPECT_EQ(store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::ECertificateEnvironmetType(environment)),
                  c.valid)
            << int(c.environment);
        EXPECT_EQ(store->AtLeastOneRootCACertificatesInstalled_impl(util::ECertificateEnvironmetType(environment)),
                  c.valid)
            << int(c.environment);
    }
}

TEST_F(RootCaSlotsTest, TheSendMarkWalksTheValidSlotsInSendOrder) {
    const auto v2g2 = SeedDistinctRoot(true, 1);
    const auto v2g4 = SeedDistinctRoot(true, 3);
    const auto pe1 = SeedDistinctRoot(false, 0);
    StartUp(*store);

    struct Step {
        std::uint8_t position;
        const Botan::X509_Certificate* certificate;
        bool last;
    };
    // Positions run from 1 to 10 with the five V2G slots first. V2G index 1 is position 2, V2G
    // index 3 is position 4, and PE index 0 follows the V2G block as position 6. Empty slots are
    // stepped over.
    const Step walk[] = {{2, &v2g2, false}, {4, &v2g4, false}, {6, &pe1, true}};
    ASSERT_TRUE(store->MarkFirstCertificateToSend_impl());
    for (const Step& step : walk) {
        ASSERT_TRUE(store->ExistCertificateMarkedToSend_impl()) << int(step.position);
        std::uint8_t position = 0;
        EXPECT_TRUE(store->GetMarkedCertificate_IdxPos_1_10_impl(position));
        EXPECT_EQ(position, step.position);
        std::vector<std::uint8_t> der;
        EXPECT_TRUE(store->GetMarkedCertificate_ByteRawData_impl(der));
        EXPECT_EQ(der, step.certificate->BER_encode()) << int(step.position);
        EXPECT_EQ(store->CertificateMarkedToSend_IsLastOne_impl(), step.last) << int(step.position);
        // Succeeds on the last certificate too: that step moves the mark off the end. Only the
        // call after it, with nothing marked, returns false.
        EXPECT_TRUE(store->MarkNextCertificateToSend_impl()) << int(step.position);
    }
    EXPECT_FALSE(store->ExistCertificateMarkedToSend_impl()) << "past the last valid slot nothing is marked";
    // With nothing marked the answer is also true, so a true result does not prove that a
    // certificate is still waiting to be sent.
    EXPECT_TRUE(store->CertificateMarkedToSend_IsLastOne_impl());
    EXPECT_FALSE(store->MarkNextCertificateToSend_impl());

    // Resets the finished walk before marking again, so that the refresh below meets a mark that
    // is really set.
    ASSERT_TRUE(store->ResetAuthenticationInterrogationManagementX());
    ASSERT_TRUE(store->MarkFirstCertificateToSend_impl());
    store->RefreshData_CertificatesX(true);
    EXPECT_FALSE(store->ExistCertificateMarkedToSend_impl()) << "a refresh ends the send sequence";
}

TEST_F(RootCaSlotsTest, WithoutAValidSlotNothingCanBeMarked) {
    StartUp(*store);
    EXPECT_FALSE(store->MarkFirstCertificateToSend_impl());
    EXPECT_FALSE(store->ExistCertificateMarkedToSend_impl());
    EXPECT_TRUE(store->CertificateMarkedToSend_IsLastOne_impl());
    // The two getters fail differently: the raw data buffer is emptied, while the position keeps
    // the value the caller put in.
    std::vector<std::uint8_t> der{1, 2, 3};
    EXPECT_FALSE(store->GetMarkedCertificate_ByteRawData_impl(der));
    EXPECT_TRUE(der.empty());
    std::uint8_t position = 77;
    EXPECT_FALSE(store->GetMarkedCertificate_IdxPos_1_10_impl(position));
    EXPECT_EQ(position, 77);
}

TEST_F(RootCaSlotsTest, SlotsThatCannotBeUsedAreNotValid) {
    SeedDistinctRoot(true, 0);
    token.SeedRootCertificate(true, 1, OversizedCertificate("V2G Root CA 2"));
    // Without authentic time the validity period cannot be checked, so even the good certificate
    // in slot 1 is not valid. It still counts as installed.
    SetAuthenticTime(std::nullopt);
    StartUp(*store);
    EXPECT_FALSE(store->SM_PNC_AtLeastOneRootCACertificatesValid_impl(util::E_CET_V2G));
    EXPECT_TRUE(store->AtLeastOneRootCACertificatesInstalled_impl(util::E_CET_V2G));
    EXPECT_TRUE(
        capture.Contains("CCH_ImplApiBotanNUVA_Certificates::CheckCertificatesValiditiesEnv FAILED - authtime "
                         "not available -> label: 5_21"));

    // With time available again slot 1 becomes valid and gives bit value 1. Slot 2 would add 2,
    // making 3, if the oversized certificate were accepted.
    SetAuthenticTime(kInsideValidity);
    store->RefreshData_CertificatesX(true);
    EXPECT_EQ(store->GetSlotBitIndexes_UInt8_impl(util::E_CET_V2G), 1)
        << "slot 2 holds a certificate too large to read, so it is not valid";
    EXPECT_TRUE(store->GetCertificateHashValue_V2G_impl(util::E_CSI_V2G_Slot2).empty());
}

}  // namespace
}  // namespace pnc::store_test
