/*
 * Tests of a store's vehicle entries, run against a token that is seeded with certificates and
 * keys before the store starts on it. Two helpers ask the store about key ids 1 to 5 and collect
 * the labels and presence answers in arrays that compare in one step. Two tests are driven by
 * tables whose cases get their own token and store, so no case sees what another left behind. The
 * others use the fixture's token and store, one for the certificate data and one for a token that
 * becomes reachable after the start.
 */
#include <botan/ec_group.h>
#include <botan/system_rng.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::store_test {
namespace {

namespace util = pnc::pnc_utilities;
using provisioning::FreshToken;
using provisioning::PkiRole;

using VehicleElementsTest = CredentialStoreTest;

// The five vehicle labels in key id order.
std::array<std::string, 5> Labels(const Store& store) {
    std::array<std::string, 5> labels;
    // Key ids count from 1 and the array from 0, so id 1 fills labels[0] and id 5 fills labels[4].
    for (std::uint8_t key_id = 1; key_id <= 5; ++key_id) {
        EXPECT_TRUE(store.TEE_GetElementLabelByKeyId(util::E_ACET_Vehicle, key_id, labels[key_id - 1], 0));
    }
    return labels;
}

// The return value tells whether the key id was accepted, and the answer itself comes through the
// reference. An absent element is therefore a successful call that gives false, as the empty token
// shows for all five ids.
std::array<bool, 5> Presence(const Store& store) {
    std::array<bool, 5> present{};
    for (std::uint8_t key_id = 1; key_id <= 5; ++key_id) {
        EXPECT_TRUE(store.TEE_ExistElementByKeyId(util::E_ACET_Vehicle, key_id, present[key_id - 1], 0));
    }
    return present;
}

// The serial number as the store gives it: its last four octets as an
// unsigned decimal number.
std::string SerialText(const Botan::X509_Certificate& certificate) {
    std::uint32_t value = 0;
    for (std::uint8_t octet : certificate.serial_number()) {
        // The shift drops the high bits of the 32-bit value, so a fifth octet pushes out the
        // first: 01 02 03 04 05 ends as 0x02030405, which gives "33752069".
        value = (value << 8) | octet;
    }
    return std::to_string(value);
}

// The current set fills key ids 1 and 2, and the other set fills ids 3 to 5. A certificate in set
// 1 or a public key in set 0 makes set 1 current; otherwise these cases expect set 0.
TEST_F(VehicleElementsTest, TheLabelSetsFollowWhatTheTokenHolds) {
    struct Case {
        const char* name;
        std::function<void(const FreshToken&)> seed;
        std::array<std::string, 5> labels;
        std::array<bool, 5> present;
        bool installed;
    };
    // In these labels 5_7 is a certificate, 5_8 a private key and 5_9 a public key, and the last
    // digit is the set. With set 0 current, ids 1 and 2 name its certificate and key, while ids 3
    // to 5 name the three elements of set 1.
    const std::array<std::string, 5> current0{"5_70", "5_80", "5_71", "5_81", "5_91"};
    const std::array<std::string, 5> current1{"5_71", "5_81", "5_70", "5_80", "5_90"};
    const Case cases[] = {
        {"an empty token", [](const FreshToken&) {}, current0, {false, false, false, false, false}, false},
        {"the vehicle in set 0",
         [](const FreshToken& t) { t.SeedVehicle(0); },
         current0,
         {true, true, false, false, false},
         true},
        {"the vehicle in set 0 during a renewal in set 1",
         [](const FreshToken& t) {
             t.SeedVehicle(0);
             // The temporary pair adds 5_81 and 5_91 but no certificate, so ids 4 and 5 become
             // present while id 3 stays absent. The vehicle in set 0 remains current.
             t.SeedTemporaryKeyPair(1);
         },
         current0,
         {true, true, false, true, true},
         true},
        {"the vehicle certificate in set 1",
         [](const FreshToken& t) { t.SeedVehicle(1); },
         current1,
         {true, true, false, false, false},
         true},
        {"a temporary public key in set 0",
         [](const FreshToken& t) { t.SeedTemporaryKeyPair(0); },
         current1,
         {false, false, false, true, true},
         false},
        {"a temporary public key in set 0 beside a certificate in set 0",
         [](const FreshToken& t) {
             Botan::System_RNG rng;
             const Botan::ECDSA_PrivateKey key(rng, Botan::EC_Group("secp256r1"));
             // The public key outweighs the certificate of the same set, so set 1 counts as
             // current. The certificate then shows at id 3 and the public key at id 5, and with
             // nothing at ids 1 and 2 no vehicle counts as installed.
             t.AddCertificate("5_70", t.Pki().Certificate(PkiRole::Vehicle));
             t.AddPublicKey("5_90", key);
         },
         current1,
         {false, false, true, false, true},
         false},
    };
    for (const Case& c : cases) {
        // The token is declared before the store, so it is destroyed after it. It is seeded before
        // StartUp because the labels depend on what the store finds there.
        const FreshToken own;
        c.seed(own);
        Store fresh(wrapper);
        StartUp(fresh);
        EXPECT_EQ(Labels(fresh), c.labels) << c.name;
        EXPECT_EQ(Presence(fresh), c.present) << c.name;
        EXPECT_EQ(fresh.VCrt_ExistInstalledVehicleData_impl(), c.installed) << c.name;
        // In this table an installed vehicle is also a valid one; the cases where the two answers
        // differ have their own test below.
        EXPECT_EQ(fresh.VCrt_ExistValidVehicleData_impl(), c.installed) << c.name;
    }
}

TEST_F(VehicleElementsTest, AValidVehicleCertificateGivesItsDerAndSerialNumber) {
    token.SeedVehicle(0);
    StartUp(*store);
    const auto& certificate = token.Pki().Certificate(PkiRole::Vehicle);
    EXPECT_TRUE(store->SM_PNC_VehicleCrtAndKeyValid_impl());
    std::vector<std::uint8_t> der;
    EXPECT_TRUE(store->VCrt_GetVehicleData_element(der, util::E_VEH_Certificate));
    EXPECT_EQ(der, certificate.BER_encode());
    // The marker value 7 shows that a refused request leaves the caller's buffer as it was,
    // neither cleared nor partly filled.
    std::vector<std::uint8_t> untouched{7};
    EXPECT_FALSE(store->VCrt_GetVehicleData_element(untouched, util::E_VEH_PrivateKey));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>{7}) << "the private key never leaves the token";
    std::string serial;
    EXPECT_TRUE(store->GetVehicleCrt_SerialNumber_impl(serial));
    EXPECT_EQ(serial, SerialText(certificate));
    std::string label = "stale";
    // 0 and 6 lie just outside the range of 1 to 5. Unlike the refused private key above, these
    // calls do write their outputs: the stale label becomes empty and the presence flag turns from
    // true to false.
    for (std::uint8_t key_id : {0, 6}) {
        EXPECT_FALSE(store->TEE_GetElementLabelByKeyId(util::E_ACET_Vehicle, key_id, label, 0));
        EXPECT_TRUE(label.empty());
        bool present = true;
        EXPECT_FALSE(store->TEE_ExistElementByKeyId(util::E_ACET_Vehicle, key_id, present, 0));
        EXPECT_FALSE(present);
    }
}

// Installed means that the certificate and its private key both exist, while valid also needs a
// readable certificate and an authentic time. Each case breaks one of these conditions and expects
// every getter to refuse.
TEST_F(VehicleElementsTest, VehicleDataThatCannotBeUsedIsNotValid) {
    struct Case {
        const char* name;
        std::function<void(const FreshToken&)> seed;
        bool available;
        bool installed;
        std::vector<std::string> log_lines;
    };
    const std::string data_failed =
        "[CCH_ImplApiBotanNUVA_VehicleCrt::BuildVehicleCrtData] Building process of the vehicle certificate raw data "
        "failed...";
    const Case cases[] = {
        {"a certificate without its key",
         [](const FreshToken& t) { t.AddCertificate("5_70", t.Pki().Certificate(PkiRole::Vehicle)); },
         true,
         false,
         {data_failed}},
        {"no authentic time",
         [](const FreshToken& t) { t.SeedVehicle(0); },
         false,
         true,
         {"CCH_ImplApiBotanNUVA_VehicleCrt::CheckVehicleDataValidities FAILED - because authtime not available -> "
          "label: 5_70",
          data_failed}},
        {"a certificate too large to read",
         [this](const FreshToken& t) {
             // Both objects exist under their labels, so the vehicle counts as installed although
             // the certificate cannot be read.
             t.AddCertificate("5_70", OversizedCertificate("WPNC0000000000001"));
             t.AddPrivateKey("5_80", t.Pki().Key(PkiRole::Vehicle));
         },
         true,
         true,
         {data_failed}},
    };
    for (const Case& c : cases) {
        const FreshToken own;
        c.seed(own);
        Store fresh(wrapper);
        if (c.available) {
            // The time has to be set before StartUp, since the validity of the vehicle data is
            // judged against it. Clearing the capture afterwards keeps earlier lines out of the
            // counts below.
            SetAuthenticTime(kInsideValidity);
        } else {
            SetAuthenticTime(std::nullopt);
        }
        capture.Clear();
        StartUp(fresh);
        EXPECT_EQ(fresh.VCrt_ExistInstalledVehicleData_impl(), c.installed) << c.name;
        EXPECT_FALSE(fresh.VCrt_ExistValidVehicleData_impl()) << c.name;
        // The same text goes through both getters, so the comparison after them shows that neither
        // wrote to it.
        std::string text = "untouched";
        EXPECT_FALSE(fresh.GetVehicleCrt_SerialNumber_impl(text)) << c.name;
        EXPECT_FALSE(fresh.VCrt_GetVehPrivateKey_label(text)) << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
        std::vector<std::uint8_t> der;
        EXPECT_FALSE(fresh.VCrt_GetVehicleData_element(der, util::E_VEH_Certificate)) << c.name;
        for (const std::string& line : c.log_lines) {
            // The count is taken after all the getters above, so it also shows that asking for the
            // data does not log the failure a second time.
            EXPECT_EQ(capture.Count(line), 1u) << c.name << ": " << line;
        }
        // Key id 1 names the certificate 5_70, which all three cases put on the token: unusable
        // data still counts as present.
        bool present = false;
        EXPECT_TRUE(fresh.TEE_ExistElementByKeyId(util::E_ACET_Vehicle, 1, present, 0));
        EXPECT_TRUE(present) << c.name;
    }
}

TEST_F(VehicleElementsTest, LabelsBuiltWithoutTheTokenAreCompletedByTheNextRefreshThatReachesIt) {
    token.SeedVehicle(1);
    MakeTokenUnreachable();
    StartUp(*store);
    // Without the token the store cannot tell which set is current, so the labels stop before the
    // set digit: "5_7" instead of "5_71". Ids 1 and 3 then share one label, as do ids 2 and 4.
    EXPECT_EQ(Labels(*store), (std::array<std::string, 5>{"5_7", "5_8", "5_7", "5_8", "5_9"}));
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    EXPECT_FALSE(store->VCrt_ExistInstalledVehicleData_impl()) << "still unreachable";

    MakeTokenReachable();
    // The certificate in set 1 can now be found, so the same refresh call that changed nothing
    // before adds the set digits and makes set 1 current.
    store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_All);
    EXPECT_EQ(Labels(*store), (std::array<std::string, 5>{"5_71", "5_81", "5_70", "5_80", "5_90"}));
    EXPECT_TRUE(store->VCrt_ExistValidVehicleData_impl());
}

}  // namespace
}  // namespace pnc::store_test
