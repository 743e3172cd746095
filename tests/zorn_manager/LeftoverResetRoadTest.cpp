// A factory reset that the token refused and whose record the store kept,
// carried out by the next change of credentials that the record names: the
// contract road (ContractRoad) with the records in the real store, which
// refuses the reset record's removal once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/certificate_handler/RefusingRecords.h"
#include "tests/zorn_manager/ContractRoad.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class LeftoverResetRoad : public ContractRoad {
public:
    // The changes that carry out the reset's record; each answers the
    // location of its own contract element, if it made one.
    std::string InstallAContract() {
        const auto answer = PostContract("3", Upload(CaptureBytes()));
        EXPECT_EQ(answer.status, 201);
        EXPECT_EQ(answer.body["contractCertificateState"], "failedDecryptPrivKey")
            << "the capture's vehicle key went with the reset";
        const auto location = answer.headers.find("location");
        return location != answer.headers.end() ? location->second : std::string();
    }
    std::string RequestAVehicleCertificate() {
        EXPECT_EQ(Request("POST", VehiclePath(), R"({"pncVehicleCertificateState":"requestNew"})").status, 200);
        return std::string();
    }
    // The validity check two weeks before the vehicle certificate expires:
    // the road requests its renewal itself, its element still showing the
    // certificate.
    std::string RenewTheVehicleCertificate() {
        SetAuthenticTime(store_test::AuthenticTime{2049, 12, 17, 0, 0, 0});
        manager->Update();
        return std::string();
    }

protected:
    void SetUp() override {
        SeedCaptureCredentials();
        token.SeedContract(4);
        // A requested certificate's container is made at once.
        vehiclePeriods.keyPairInstallationDelay = 0ms;
        records = refusing;
        Start();
    }

    std::string VehiclePath() const {
        return merged->GetVehicleCertsContainer()->GetPncVehicleCertificateObjects().front()->GetUri().ToString();
    }
    nlohmann::json Vehicle() const { return Request("GET", VehiclePath()).body; }
    // The vehicle element once it has left `state`, or as it is after 30 s.
    nlohmann::json VehicleAfter(const std::string& state) const {
        auto element = Vehicle();
        for (int tries = 0; tries < 300 && element["pncVehicleCertificateState"] == state; ++tries) {
            std::this_thread::sleep_for(100ms);
            element = Vehicle();
        }
        return element;
    }

    std::shared_ptr<action_test::RefusingRecords> refusing =
        std::make_shared<action_test::RefusingRecords>(persistence);
};

struct Change {
    const char* name;
    std::string (LeftoverResetRoad::*run)();
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class LeftoverResetRoadTest : public LeftoverResetRoad, public ::testing::WithParamInterface<Change> {};

// The reset removes nothing (the token refuses the removal of the contracts'
// certificates) and its record stays, so the reset stands and is answered as
// carried out; the change that carries it out removes contract 4 and the
// vehicle data before its own work. Each element shows what the token holds
// afterwards, the change's own element what the change published, and the
// reset element the reset that is now complete.
TEST_P(LeftoverResetRoadTest, TheElementsOfWhatItRemovedGo) {
    ASSERT_EQ(ContractNames(), Strings{"4"});
    ASSERT_EQ(Vehicle()["pncVehicleCertificateState"], "successful") << Vehicle().dump();
    ASSERT_TRUE(Vehicle().contains("vehicleCertificateId"));

    refusing->refused_removal = "factory reset";
    journaling_wrapper->refuse_certificate_lists = true;
    const auto reset = Request("POST", ResetPath(), R"({"isFactoryDefault":true})");
    journaling_wrapper->refuse_certificate_lists = false;
    ASSERT_EQ(reset.status, 200);
    ASSERT_EQ(reset.body["isFactoryDefault"], true) << "the reset stands under the record the store kept";
    ASSERT_EQ(ContractNames(), Strings{"4"}) << "the token refused the reset";
    ASSERT_EQ(persistence->TokenChanges()->count("factory reset"), 1u);

    const std::string own = (this->*GetParam().run)();
    EXPECT_TRUE(capture.Contains("Token change of factory reset was interrupted: it is complete"));
    EXPECT_EQ(persistence->TokenChanges()->count("factory reset"), 0u);
    EXPECT_TRUE(SlotObjects(4).empty());
    EXPECT_FALSE(token.Contains("5_70", Botan::PKCS11::ObjectClass::Certificate));

    EXPECT_EQ(ContractNames(), own.empty() ? Strings{} : Strings{"3"}) << "the element of contract 4 is stale";
    if (!own.empty()) {
        ASSERT_NE(ContractElement(own), nullptr);
        EXPECT_EQ(ContractElement(own)->GetContractCertificateState(), "failedDecryptPrivKey");
    }
    const auto resetElement = Request("GET", ResetPath()).body;
    EXPECT_EQ(resetElement["isFactoryDefault"], true) << resetElement.dump();
    EXPECT_EQ(resetElement.value("lastReset", ""), StoredValue("fct_rst")) << "the time the reset was accepted";
    EXPECT_FALSE(StoredValue("fct_rst").empty());
    // Requested anew as after a reset, or by the change itself.
    const auto vehicle = VehicleAfter("requestNew");
    EXPECT_EQ(vehicle["pncVehicleCertificateState"], "csrPending") << vehicle.dump();
    for (const char* field : {"vehicleCertificateId", "startDate", "expirationDate"}) {
        EXPECT_FALSE(vehicle.contains(field)) << field << " of the removed certificate: " << vehicle.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CarriedOutBy, LeftoverResetRoadTest,
    ::testing::Values(Change{"AContractInstallation", &LeftoverResetRoad::InstallAContract},
                      Change{"AVehicleCertificateRequest", &LeftoverResetRoad::RequestAVehicleCertificate},
                      Change{"ARenewalOfTheVehicleCertificate", &LeftoverResetRoad::RenewTheVehicleCertificate}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pnc::test
