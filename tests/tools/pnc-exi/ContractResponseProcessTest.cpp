// The real pnc-app on a fresh token with pnc-someip as AuthenticTime, as the
// charging communication adapter and as the charging side: a response of
// `pnc-exi response` for the vehicle in the token, uploaded to "cdn" and
// posted to pncContracts, installs, and the installed contract key signs the
// charging side's challenge for the contract certificate (OpenSSL verifies);
// each broken form gives its failure state and leaves the slot as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <botan/base64.h>
#include <botan/hex.h>
#include <botan/system_rng.h>

#include <boost/property_tree/ptree.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "tests/common/AppProcess.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/CurlRequest.h"
#include "tests/common/FolderSnapshot.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tests/tools/pnc-someip/SignedChallenge.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenFolderCopy.h"
#include "tools/pnc-provision/TokenSession.h"

namespace {

using namespace std::chrono_literals;
using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;
using pnc::provisioning::TestPki;
using pnc::someip_tool_test::Tool_process;
using pnc::test::kProvisionTool;
using Bytes = std::vector<std::uint8_t>;

const std::string kExi = std::string(PNC_BINARY_DIR) + "/tools/pnc-exi/pnc-exi";
// Authentic time inside the test PKI's validity.
const std::string kTime = "m0=1,year=2030,month=6,day=1,hour=12,minute=0,second=0,m9=4";

// A renewal's end on the token: the vehicle certificate 5_71 for the key pair
// made for the request (5_81, its public key 5_91 gone), no set 0.
void SeedRenewedVehicle(const FreshToken& token) {
    Botan::System_RNG rng;
    const Botan::ECDSA_PrivateKey key = token.SeedTemporaryKeyPair(1);
    token.AddCertificate("5_71", token.Pki().IssueAs(PkiRole::Vehicle, TestPki::Profile(PkiRole::Vehicle), key, rng));
    token.Remove("5_91", Botan::PKCS11::ObjectClass::PublicKey);
}

class ContractResponseProcess : public ::testing::Test {
protected:
    ContractResponseProcess() { token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa)); }

    // AuthenticTime and the adapter, then the process once authentic time reached it.
    void Start() {
        ASSERT_TRUE(authenticTime.WaitForLine("offered AuthenticTime 1"));
        ASSERT_TRUE(adapter.WaitForLine("offered PlugAndChargeTrelAdapter 1"));
        app = std::make_unique<pnc::test::AppProcess>();
        ASSERT_TRUE(app->WaitForLine("[Zorn_Mngr] ZornMng InitComponentsFactory SUCCESSFULLY."));
        ASSERT_TRUE(pnc::test::Eventually(
            [&] {
                return app->Count("m_first_authentictime_availability = true") > 0 ||
                       app->Count("AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev") > 0;
            },
            25s))
            << "authentic time reaches the process";
        zorn = app->ServedBase("pnc_zorn");
        cdn = app->ServedBase("cdn");
        ASSERT_FALSE(zorn.empty());
        ASSERT_FALSE(cdn.empty());
    }

    // The response file `pnc-exi response` writes for the token's vehicle, broken by `fault` unless empty.
    std::string Response(const std::string& fault = "") const {
        const std::string file = folders.data.Path().string() + "/res" + fault + ".exi";
        const std::string& folder = token.ProvisioningDirectory();
        const auto written = pnc::test::RunShellCommand(kExi + " response --pki '" + folder + "/pki' --token '" +
                                                        folder + "'" + (fault.empty() ? "" : " --break " + fault) +
                                                        " 2>/dev/null > '" + file + "'");
        EXPECT_EQ(written.exit_code, 0);
        return file;
    }

    // The response uploaded to "cdn" and its location posted as contract `name`: the element answered.
    nlohmann::json Install(const std::string& file, const std::string& name) const {
        auto uploaded = pnc::test::CurlRequest("POST", cdn + "/cdn/certificates",
                                               {"Content-Type: application/x-pnc"}, pnc::test::ReadFile(file));
        EXPECT_EQ(uploaded.status, 201);
        const nlohmann::json request = {{"name", name}, {"contractCertificateRef", uploaded.headers["location"]}};
        const auto posted =
            pnc::test::CurlRequest("POST", zorn + "/PlugAndChargeCertificateAdministration/pncContracts",
                                   {"Content-Type: application/json"}, request.dump());
        return nlohmann::json::parse(posted.body, nullptr, false);
    }

    // The charging side's way to the contract certificate: the sequence's gets up to contractCertificates.
    Bytes ServedContract() const {
        std::string contract;
        for (const char* field : {"tlsRootCaCertificateInformations", "moSub1CaCertificates", "moSub2CaCertificates",
                                  "contractCertificates"}) {
            std::vector<std::string> lines;
            EXPECT_EQ(Tool_process::Run({"get", "PlugAndChargeAuth", field}, lines), 0) << field;
            contract = lines.empty() ? std::string() : Tool_process::Member(lines.front(), "certificate");
        }
        return Botan::hex_decode(contract);
    }

    // What the token holds in contract slot 3: the labels pnc-provision lists and the contract certificate.
    std::vector<std::string> Slot3() const {
        std::vector<std::string> state;
        const auto listed =
            pnc::test::RunShellCommand(kProvisionTool + " --list '" + token.ProvisioningDirectory() + "'");
        std::istringstream lines(listed.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("5_", 0) == 0 && line[3] == '3') {
                state.push_back(line);
            }
        }
        // A copy of the token folder, as the tools read it beside the process.
        const pnc::provisioning::TokenFolderCopy copy(token.ProvisioningDirectory() + "/tokens");
        ::setenv("SOFTHSM2_CONF", copy.ConfigPath().c_str(), 1);
        const std::string pin = token.Pin();
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<std::uint8_t>(pin.begin(), pin.end()));
        ::setenv("SOFTHSM2_CONF", token.ConfigFile().c_str(), 1);
        const auto contract = Botan::PKCS11::PKCS11_Certificate_Store(session.Get(), session.Get().module())
                                  .find_cert_by_label("5_53");
        state.push_back(contract ? Botan::hex_encode(contract->BER_encode()) : "no 5_53");
        return state;
    }

    FreshToken token;
    pnc::test::AppFolders folders;
    Tool_process authenticTime{{"serve", "AuthenticTime", "--value", "times", kTime}};
    Tool_process adapter{{"serve", "PlugAndChargeTrelAdapter", "--signature", "der"}};
    std::unique_ptr<pnc::test::AppProcess> app;
    std::string zorn;
    std::string cdn;
};

// The contract certificate of a response file, as the vehicle decodes it.
Bytes ContractOf(const std::string& file) {
    const std::string exi = pnc::test::ReadFile(file);
    const auto message =
        pnc::pnc_common::ExiDecoder().decode(Bytes(exi.begin(), exi.end()), pnc::pnc_common::SharedGrammars::message());
    return Botan::unlock(Botan::base64_decode(message.get<std::string>(
        "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes.ns5:ContractSignatureCertChain.ns6:Certificate")));
}

struct Vehicle {
    const char* name;
    std::function<void(const FreshToken&)> seed;
};

class ContractForTheVehicle : public ContractResponseProcess, public ::testing::WithParamInterface<Vehicle> {};

TEST_P(ContractForTheVehicle, InstallsAndItsKeySignsTheChallengeForTheContractCertificate) {
    GetParam().seed(token);
    Start();
    const std::string response = Response();
    const nlohmann::json element = Install(response, "3");
    ASSERT_TRUE(element.is_object());
    EXPECT_EQ(element["contractCertificateState"], "present") << element.dump();
    EXPECT_EQ(element["contractId"], TestPki::kContractEmaid);
    EXPECT_EQ(element["contractName"], TestPki::kContractEmaid);

    const Bytes contract = ServedContract();
    EXPECT_EQ(contract, ContractOf(response)) << "the charging side gets the response's contract";
    Bytes challenge(32);
    Botan::System_RNG().randomize(challenge.data(), challenge.size());
    const Bytes signature = pnc::someip_tool_test::SignedChallenge(adapter, 1, challenge);
    ASSERT_FALSE(signature.empty());
    EXPECT_TRUE(pnc::pnc_common::OpensslCli().VerifiesChallengeDer(contract, challenge, signature));
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 5s), 0) << app->StopLines();
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, ContractForTheVehicle,
    ::testing::Values(Vehicle{"Seeded", [](const FreshToken& token) { token.SeedVehicle(0); }},
                      Vehicle{"AfterARenewal", SeedRenewedVehicle}),
    [](const ::testing::TestParamInfo<Vehicle>& info) { return std::string(info.param.name); });

TEST_F(ContractResponseProcess, EachBrokenFormGivesItsFailureAndLeavesTheSlotAsItWas) {
    token.SeedVehicle(0);
    Start();
    ASSERT_EQ(Install(Response(), "3")["contractCertificateState"], "present");
    const std::vector<std::string> before = Slot3();
    ASSERT_EQ(before.size(), 5u) << "four objects and the contract";

    const std::pair<const char*, const char*> forms[] = {
        {"wrong-vehicle-key", "failedDecryptPrivKey"},
        {"flipped-signature", "failedInvalidSignature"},
        {"expired-chain", "failedInvalidContractCertChain"},
        {"unknown-root", "failedInvalidCpsChain"},
    };
    for (const auto& [fault, state] : forms) {
        SCOPED_TRACE(fault);
        const nlohmann::json element = Install(Response(fault), "3");
        EXPECT_EQ(element["contractCertificateState"], state) << element.dump();
        EXPECT_EQ(Slot3(), before);
    }
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 5s), 0) << app->StopLines();
}

// The tools read the token beside the running process through a copy of its
// folder: SoftHSM2 rewrites the files of any token it opens, the token's
// record and generation at each login, and an object file it finds changing,
// which loses the object the process is writing. So no listing and no
// response for the token's vehicle touches a file of the token, and contract
// installations into an occupied slot beside listings in a loop all succeed.
TEST_F(ContractResponseProcess, ListingsAndResponsesBesideInstallationsLeaveTheTokensFilesToTheProcess) {
    token.SeedVehicle(0);
    Start();
    ASSERT_EQ(Install(Response(), "3")["contractCertificateState"], "present");
    const std::string tokens = token.ProvisioningDirectory() + "/tokens";
    const std::string list = kProvisionTool + " --list '" + token.ProvisioningDirectory() + "'";

    const pnc::test::FolderSnapshot before(tokens);
    for (int round = 0; round < 3; ++round) {
        const auto listed = pnc::test::RunCommand(list);
        EXPECT_EQ(listed.exit_code, 0) << listed.output;
        EXPECT_NE(listed.output.find("5_53 certificate"), std::string::npos) << listed.output;
        Response();
    }
    EXPECT_EQ(before.ChangedIn(pnc::test::FolderSnapshot(tokens)), "") << "no file of the token written, replaced or made";

    constexpr int kInstallations = 12;
    std::atomic<bool> installing{true};
    std::atomic<int> listings{0};
    std::atomic<int> failedListings{0};
    const auto listInALoop = [&] {
        while (installing) {
            const auto listed = pnc::test::RunCommand(list);
            ++listings;
            failedListings += listed.exit_code == 0 ? 0 : 1;
        }
    };
    pnc::test::BoundedThread lister(listInALoop);
    pnc::test::BoundedThread secondLister(listInALoop);
    std::string last;
    for (int installation = 0; installation < kInstallations; ++installation) {
        last = Response();
        const nlohmann::json element = Install(last, "3");
        EXPECT_EQ(element["contractCertificateState"], "present") << "installation " << installation << ": "
                                                                  << element.dump();
    }
    installing = false;
    lister.Join(60s);
    secondLister.Join(60s);
    EXPECT_GT(listings, kInstallations);
    EXPECT_EQ(failedListings, 0);
    EXPECT_EQ(ServedContract(), ContractOf(last)) << "the last installation stands";
    EXPECT_EQ(app->StopOnSignal(SIGTERM, 5s), 0) << app->StopLines();
    const std::vector<std::string> slot = Slot3();
    ASSERT_EQ(slot.size(), 5u);
    EXPECT_EQ(Botan::hex_decode(slot.back()), ContractOf(last));
}

}  // namespace
