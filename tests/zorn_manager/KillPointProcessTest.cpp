// A power loss after any write of a credential change loses no credential:
// the real pnc-app ends right after the first, second, ... write of the change
// (PNC_TEST_EXIT_AFTER_WRITE) and is started again; each time the token holds
// the complete old or the complete new credential (the key signs, OpenSSL
// verifies the certificate and its chain), nothing staged, unlabelled or
// recorded is left, and the REST elements agree with the token. A second
// power loss, during the recovery of the restart, loses none either: for the
// contract installation the restart ends after each write of its recovery in
// turn (PNC_TEST_EXIT_AFTER_RECOVERY_WRITE), and the token is judged after
// the start that follows. The token refusing a removal of a contract
// deletion leaves what its client was told.
#include <gtest/gtest.h>

#include <botan/auto_rng.h>
#include <botan/pkcs10.h>
#include <botan/x509cert.h>
#include <botan/x509self.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/BeastRequest.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/PowerLossChanges.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using namespace std::chrono_literals;
using Outcome = PowerLossRig::Outcome;
using Bytes = std::vector<std::uint8_t>;

using Held = PowerLossRig::Held;

class KillPointProcessTest : public ::testing::Test {
protected:
    // A removal has no write before its record: every kill point of it
    // gives the complete new state.
    static void Report(const std::string& change, const PowerLossRig::Tally& points, bool with_staging) {
        std::cout << change << ": " << points.Summary() << std::endl;
        EXPECT_EQ(points.Count(Outcome::Neither), 0u) << change << ": " << points.Summary();
        EXPECT_EQ(points.Count(Outcome::Old) > 0, with_staging) << change << ": " << points.Summary();
        EXPECT_GT(points.Count(Outcome::New), 0u) << change << ": " << points.Summary();
    }

    PowerLossRig rig;
};

TEST_F(KillPointProcessTest, AContractInstalledIntoAnOccupiedSlot) {
    const auto installation = ContractIntoOccupiedSlot(rig, 3);
    const auto held = [&] {
        const Held contract = rig.Contract(3);
        if (contract.state != Held::State::Whole) {
            return Outcome::Neither;
        }
        return contract.id == provisioning::TestPki::kContractEmaid ? Outcome::Old
               : contract.id == PowerLossRig::kCaptureEmaid         ? Outcome::New
                                                                    : Outcome::Neither;
    };
    Report("contract installation into an occupied slot, its recovery ended after each write as well",
           rig.EveryKillPointTwice(installation.prepare, installation.change, installation.judge, held), true);
}

TEST_F(KillPointProcessTest, AContractDeletion) {
    const auto deletion = ContractDeletion(rig, 3);
    Report("contract deletion", rig.EveryKillPoint(deletion.prepare, deletion.change, deletion.judge), false);
}

// The token refusing the first, second, ... removal of a token object of the
// deletion (PNC_TEST_REFUSE_TOKEN_REMOVAL): a process started afterwards
// holds what the client was told, and the slot takes a later installation.
TEST_F(KillPointProcessTest, AContractDeletionWhoseRemovalTheTokenRefusesEndsAsItsClientWasTold) {
    rig.SeedCaptureCredentials();
    const auto deletion = ContractDeletion(rig, 3);
    PowerLossRig::Tally points;
    for (unsigned removal = 1; removal <= 30 && !HasFatalFailure(); ++removal) {
        const std::string context = "the token refusing removal " + std::to_string(removal);
        deletion.prepare();
        ::setenv("PNC_TEST_REFUSE_TOKEN_REMOVAL", std::to_string(removal).c_str(), 1);
        auto app = rig.Start();
        ::unsetenv("PNC_TEST_REFUSE_TOKEN_REMOVAL");
        const std::string told = DeleteContract(rig, *app, 3);
        const bool refused = app->WaitForLine("C_DestroyObject failed with return value 0x0000001B", 1, 2s);
        PowerLossRig::End(*app);

        app = rig.Start();
        points.outcomes.push_back(deletion.judge(*app));
        EXPECT_EQ(points.outcomes.back(), told == "successful" ? Outcome::New : Outcome::Old)
            << context << ": the client was told " << told;
        rig.ExpectNothingLeftOver(context);
        app = rig.Start();
        const auto installed = rig.Request(*app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                                           {{"name", "3"},
                                            {"contractCertificateRef",
                                             rig.Upload(*app, PowerLossRig::CaptureInstallationResponse())}});
        EXPECT_EQ(installed.body.value("contractCertificateState", ""), "present")
            << context << ": a later installation into the slot";
        PowerLossRig::End(*app);
        EXPECT_EQ(rig.Contract(3).id, PowerLossRig::kCaptureEmaid) << context;
        if (!refused) {
            break;
        }
    }
    Report("contract deletion, its removals refused", points, true);
}

TEST_F(KillPointProcessTest, AFactoryReset) {
    // A request container left stored from an earlier request: a reset that
    // is carried out whole removes it with the vehicle key it was made for.
    const std::string stale = "the container of a request before the reset";
    const auto prepare = [&] {
        rig.SeedContract(0);
        rig.SeedContract(4);
        rig.token.RemoveVehicle();
        rig.token.SeedVehicle(0);
        rig.Store("csr", stale);
        for (const char* key : {"pncVehCertifStatus", "fct_rst"}) {
            rig.Store(key, std::nullopt);
        }
    };
    const auto reset = [&](AppProcess& app) {
        const auto resets = rig.Request(app, "GET", "/FactoryReset/resets");
        ASSERT_EQ(resets.status, 200);
        rig.Request(app, "POST", resets.body["elements"][0]["uri"], {{"isFactoryDefault", true}});
    };
    // What each run left, as a process started after it shows it and the
    // store holds it: the same after every kill point as after the reset
    // that ran uninterrupted, the last run.
    std::vector<nlohmann::json> left;
    const auto judge = [&](AppProcess& app) {
        const Held first = rig.Contract(0);
        const Held second = rig.Contract(4);
        const Held keys = rig.Vehicle();
        EXPECT_NE(keys.id, "1") << "the reset's old vehicle certificate is in label set 0";
        std::vector<std::string> expected = rig.Shown(0, first);
        const auto more = rig.Shown(4, second);
        expected.insert(expected.end(), more.begin(), more.end());
        const auto contracts = rig.ShownContracts(app, expected);
        EXPECT_EQ(contracts, expected) << "the elements agree with the token";
        // Without vehicle data the process asks for a certificate at once.
        nlohmann::json vehicle;
        Eventually([&] {
            const auto elements = rig.Elements(app, "pncVehicleCertificates");
            vehicle = elements.size() == 1u ? elements[0] : nlohmann::json::object();
            return vehicle.value("pncVehicleCertificateState", "") == "csrPending" ||
                   keys.state == Held::State::Whole;
        });
        const std::string request =
            vehicle.contains("vehicleCertificateSigningRequestRef")
                ? BeastRequest("GET", vehicle["vehicleCertificateSigningRequestRef"]["uri"], {"Accept: application/x-pnc"})
                      .body
                : "";
        const auto resetElement = rig.Request(app, "GET", "/FactoryReset/resets").body["elements"][0];
        const auto switches = rig.Elements(app, "switchControls");
        rig.End(app);
        const bool nothing = first.state == Held::State::Nothing && second.state == Held::State::Nothing &&
                             keys.state == Held::State::Nothing;
        const bool whole =
            first.state == Held::State::Whole && second.state == Held::State::Whole && keys.state == Held::State::Whole;
        EXPECT_EQ(resetElement.value("isFactoryDefault", !nothing), nothing) << "isFactoryDefault agrees with the token";
        EXPECT_EQ(vehicle.value("pncVehicleCertificateState", "") == "successful", keys.state == Held::State::Whole)
            << vehicle.dump();

        // The store's entries, with the two values that differ from run to
        // run named by what they must be.
        nlohmann::json stored = rig.Stored();
        EXPECT_NE(stored.value("csr", nlohmann::json::object()).value("value", ""), stale)
            << "the stale request container stays stored";
        if (!request.empty() && stored.contains("csr") && stored["csr"].value("value", "") == request) {
            stored["csr"]["value"] = "the container the element names";
        }
        if (stored.contains("fct_rst") && stored["fct_rst"].value("value", "") == resetElement.value("lastReset", "")) {
            stored["fct_rst"]["value"] = "the reset's time that the element shows";
        }
        nlohmann::json fields = nlohmann::json::array();
        for (const auto& [field, value] : vehicle.items()) {
            if (field != "id" && field != "uri") {
                fields.push_back(field == "pncVehicleCertificateState" ? field + " " + value.get<std::string>()
                                                                       : field);
            }
        }
        nlohmann::json switchValues = nlohmann::json::object();
        for (const auto& element : switches) {
            switchValues[element.value("type", "")] = element.value("switchValue", "");
        }
        left.push_back({{"store", stored},
                        {"contracts", contracts},
                        {"vehicle certificate element", fields},
                        {"reset element", {{"isFactoryDefault", resetElement.value("isFactoryDefault", false)},
                                           {"lastReset", resetElement.contains("lastReset")}}},
                        {"switch controls", switchValues}});
        return nothing ? Outcome::New : whole ? Outcome::Old : Outcome::Neither;
    };
    Report("factory reset", rig.EveryKillPoint(prepare, reset, judge), false);

    ASSERT_FALSE(left.empty());
    const nlohmann::json& uninterrupted = left.back();
    EXPECT_EQ(uninterrupted["store"]["pncVehCertifStatus"], (nlohmann::json{{"type", "u8"}, {"value", 0}}));
    EXPECT_EQ(uninterrupted["store"]["csr"]["value"], "the container the element names");
    EXPECT_EQ(uninterrupted["store"]["fct_rst"]["value"], "the reset's time that the element shows");
    for (std::size_t run = 0; run + 1 < left.size(); ++run) {
        EXPECT_EQ(left[run].dump(2), uninterrupted.dump(2)) << "after write " << run + 1;
    }
}

TEST_F(KillPointProcessTest, ARootCaContainerInstallation) {
    const auto installation = RootCaContainerReplacement(rig);
    ASSERT_FALSE(HasFailure()) << "the new container could not be made";
    Report("root CA container installation",
           rig.EveryKillPoint(installation.prepare, installation.change, installation.judge), true);
}

TEST_F(KillPointProcessTest, AVehicleCertificateInstallation) {
    // A first vehicle certificate for the request pending in label set 1: the
    // process publishes its stored container at start ("csrPending"), and the
    // backend's chain answers it.
    std::string chain;
    const auto prepare = [&] {
        rig.token.RemoveVehicle();
        const auto key = rig.token.SeedTemporaryKeyPair(1);
        Botan::AutoSeeded_RNG rng;
        const auto request = Botan::X509::create_cert_req(Botan::X509_Cert_Options("WVWZZZ1JZ3W386752/DE/PnC Test"),
                                                          key, "SHA-256", rng);
        chain = action_test::VehicleCertificateBackend(rig.openssl, rig.token.Pki()).IssueChain(request.BER_encode());
        rig.Store("csr", "the pending request's container");
        rig.Store("pncVehCertifStatus", std::nullopt);
    };
    const auto state = [&](AppProcess& app) {
        const auto elements = rig.Elements(app, "pncVehicleCertificates");
        return elements.size() == 1u ? elements[0] : nlohmann::json::object();
    };
    const auto install = [&](AppProcess& app) {
        ASSERT_TRUE(Eventually([&] { return state(app).value("pncVehicleCertificateState", "") == "csrPending"; }));
        rig.Request(app, "POST", state(app)["uri"],
                    {{"pncVehicleCertificateState", "available"}, {"vehicleCertificateRef", rig.Upload(app, chain)}});
    };
    const auto judge = [&](AppProcess& app) {
        // Without a certificate the process asks anew at once; its request is
        // made before the element shows it.
        std::string shown;
        Eventually([&] {
            shown = state(app).value("pncVehicleCertificateState", "");
            return shown == "successful" || shown == "csrPending";
        });
        rig.End(app);
        const Held held = rig.Vehicle();
        EXPECT_EQ(shown == "successful", held.state == Held::State::Whole) << "the element agrees with the token";
        return held.state == Held::State::Nothing                   ? Outcome::Old
               : held.state == Held::State::Whole && held.id == "1" ? Outcome::New
                                                                    : Outcome::Neither;
    };
    Report("vehicle certificate installation", rig.EveryKillPoint(prepare, install, judge), true);
}

TEST_F(KillPointProcessTest, AVehicleCertificateRenewal) {
    const auto renewal = VehicleCertificateRenewal(rig);
    Report("vehicle certificate renewal", rig.EveryKillPoint(renewal.prepare, renewal.change, renewal.judge), true);
}

}  // namespace
}  // namespace pnc::test
