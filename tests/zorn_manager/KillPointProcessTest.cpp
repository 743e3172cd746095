// A power loss after any write of a credential change loses no credential:
// the real pnc-app ends right after the first, second, ... write of the change
// (PNC_TEST_EXIT_AFTER_WRITE) and is started again; each time the token holds
// the complete old or the complete new credential (the key signs, OpenSSL
// verifies the certificate and its chain), nothing staged, unlabelled or
// recorded is left, and the REST elements agree with the token.
#include <gtest/gtest.h>

#include <botan/auto_rng.h>
#include <botan/pkcs10.h>
#include <botan/x509cert.h>
#include <botan/x509self.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/certificate_handler/VehicleCertificateBackend.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/DataFile.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using Botan::PKCS11::ObjectClass;
using Outcome = PowerLossRig::Outcome;
using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;

const std::string kCaptureEmaid = "UKSWI123456789A";
const std::string kBrant = std::string(PNC_BINARY_DIR) + "/tools/pnc-brant/pnc-brant";

std::string CaptureBytes() {
    const auto bytes = ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi");
    return std::string(bytes.begin(), bytes.end());
}

// What the token holds of one credential: nothing, all of it in working
// order (with its identity: the EMAID of a contract), or anything else.
struct Held {
    enum class State { Nothing, Whole, Broken } state = State::Broken;
    std::string id;
};

class KillPointProcessTest : public ::testing::Test {
protected:
    // The EVerest capture's OEM key as the vehicle key and its V2G root in
    // V2G slot 1, so that the capture installs.
    void SeedCaptureCredentials() {
        rig.token.SeedVehicle(0);
        rig.token.SeedVehicleKey(*pnc_common::EverestOemKey(rig.openssl));
        rig.token.SeedRootCertificate(true, 0, Botan::X509_Certificate(std::string(PNC_TEST_DATA) +
                                                                       "/exi/everest-capture/V2G_ROOT_CA.der"));
    }

    // Contract slot `slot` of the test PKI's contract, whatever it held.
    void SeedContract(int slot) {
        const std::string digit = std::to_string(slot);
        for (const auto& kind : {"3", "4", "5"}) {
            rig.token.Remove("5_" + std::string(kind) + digit, ObjectClass::Certificate);
            rig.token.Remove("5_1" + std::string(kind) + digit, ObjectClass::Certificate);
        }
        rig.token.Remove("5_6" + digit, ObjectClass::PrivateKey);
        rig.token.Remove("5_16" + digit, ObjectClass::PrivateKey);
        rig.token.SeedContract(slot);
    }

    // The objects whose label begins with one of the prefixes, as "kind label".
    std::vector<std::string> ObjectsOf(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> objects;
        for (const auto& object : rig.Objects()) {
            for (const auto& prefix : prefixes) {
                if (object.label.rfind(prefix, 0) == 0 && object.label.size() == prefix.size() + 1) {
                    objects.push_back(object.kind + " " + object.label);
                }
            }
        }
        return objects;
    }

    // A whole contract: its four objects, the key signing for the contract
    // certificate, the chain leading from it to MO Sub-CA 1.
    Held Contract(int slot) const {
        const std::string digit = std::to_string(slot);
        const auto objects = ObjectsOf({"5_3", "5_4", "5_5", "5_6"});
        std::vector<std::string> in_slot;
        for (const auto& object : objects) {
            if (object.back() == digit.back()) {
                in_slot.push_back(object);
            }
        }
        if (in_slot.empty()) {
            return {Held::State::Nothing, ""};
        }
        const std::vector<std::string> whole = {"Certificate 5_3" + digit, "Certificate 5_4" + digit,
                                                "Certificate 5_5" + digit, "Private Key 5_6" + digit};
        std::string emaid;
        for (const auto& object : rig.Objects()) {
            if (object.kind == "Certificate" && object.label == "5_5" + digit) {
                emaid = object.id;
            }
        }
        const bool works = in_slot == whole && rig.KeySignsFor("5_6" + digit, "5_5" + digit) &&
                           rig.ChainVerifies("5_5" + digit, {rig.CertificateDer("5_4" + digit),
                                                             rig.CertificateDer("5_3" + digit)});
        return {works ? Held::State::Whole : Held::State::Broken, emaid};
    }

    // A whole vehicle certificate: the certificate and key of one label set
    // (nothing else of the vehicle's but a pending request's key pair), the
    // key signing for the certificate, the chain leading to the OEM root.
    Held Vehicle() const {
        std::vector<std::string> certificates;
        std::vector<std::string> keys;
        for (const auto& object : ObjectsOf({"5_7", "5_8", "5_9", "5_17"})) {
            (object.rfind("Certificate", 0) == 0 ? certificates : keys).push_back(object);
        }
        if (certificates.empty()) {
            return {Held::State::Nothing, ""};
        }
        const std::string set(1, certificates.front().back());
        const auto& pki = rig.token.Pki();
        const bool works = certificates == std::vector<std::string>{"Certificate 5_7" + set} &&
                           std::find(keys.begin(), keys.end(), "Private Key 5_8" + set) != keys.end() &&
                           std::find(keys.begin(), keys.end(), "Public Key 5_9" + set) == keys.end() &&
                           rig.KeySignsFor("5_8" + set, "5_7" + set) &&
                           rig.ChainVerifies("5_7" + set, {pki.Certificate(PkiRole::OemSubCa2).BER_encode(),
                                                           pki.Certificate(PkiRole::OemSubCa1).BER_encode(),
                                                           pki.Certificate(PkiRole::OemRootCa).BER_encode()});
        return {works ? Held::State::Whole : Held::State::Broken, set};
    }

    // The root CA certificates of the ten slots, as "label:subject" in slot
    // order; each must verify as the self-signed root it is.
    std::vector<std::string> Roots() const {
        std::vector<std::string> roots;
        for (const auto& object : ObjectsOf({"5_1", "5_2"})) {
            const std::string label = object.substr(object.find(' ') + 1);
            const auto der = rig.CertificateDer(label);
            const bool whole = !der.empty() && rig.ChainVerifies(label, {der});
            roots.push_back(label + ":" + (whole ? Botan::X509_Certificate(der).subject_dn().get_first_attribute("CN")
                                                 : "broken"));
        }
        std::sort(roots.begin(), roots.end());
        return roots;
    }

    // The contract elements the process shows, as "slot state emaid", once
    // they are `expected` (authentic time brings those of the installed
    // contracts) or a while has passed.
    std::vector<std::string> ShownContracts(AppProcess& app, const std::vector<std::string>& expected) const {
        std::vector<std::string> shown;
        Eventually(
            [&] {
                shown.clear();
                for (const auto& element : rig.Elements(app, "pncContracts")) {
                    shown.push_back(element.value("name", "") + " " + element.value("contractCertificateState", "") +
                                    " " + element.value("contractId", ""));
                }
                std::sort(shown.begin(), shown.end());
                return shown == expected;
            },
            std::chrono::seconds(15));
        return shown;
    }
    // What the elements show of a contract the token holds in the slot.
    static std::vector<std::string> Shown(int slot, const Held& held) {
        return held.state == Held::State::Nothing
                   ? std::vector<std::string>{}
                   : std::vector<std::string>{std::to_string(slot) + " present " + held.id};
    }

    // The process ends here; the token is read by the checks from now on.
    static void End(AppProcess& app) {
        app.Signal(SIGKILL);
        app.WaitForExit(std::chrono::seconds(10));
    }

    // A removal has no write before its record: every kill point of it
    // gives the complete new state.
    static void Report(const std::string& change, const PowerLossRig::KillPoints& points, bool with_staging) {
        std::cout << change << ": " << points.Summary() << std::endl;
        EXPECT_EQ(points.Count(Outcome::Neither), 0u) << change << ": " << points.Summary();
        EXPECT_EQ(points.Count(Outcome::Old) > 0, with_staging) << change << ": " << points.Summary();
        EXPECT_GT(points.Count(Outcome::New), 0u) << change << ": " << points.Summary();
    }

    PowerLossRig rig;
};

TEST_F(KillPointProcessTest, AContractInstalledIntoAnOccupiedSlot) {
    SeedCaptureCredentials();
    const auto install = [&](AppProcess& app) {
        rig.Request(app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                    {{"name", "3"}, {"contractCertificateRef", rig.Upload(app, CaptureBytes())}});
    };
    const auto judge = [&](AppProcess& app) {
        const Held held = Contract(3);
        EXPECT_EQ(ShownContracts(app, Shown(3, held)), Shown(3, held)) << "the elements agree with the token";
        End(app);
        if (held.state != Held::State::Whole) {
            return Outcome::Neither;
        }
        return held.id == provisioning::TestPki::kContractEmaid ? Outcome::Old
               : held.id == kCaptureEmaid                       ? Outcome::New
                                                                : Outcome::Neither;
    };
    Report("contract installation into an occupied slot", rig.EveryKillPoint([&] { SeedContract(3); }, install, judge),
           true);
}

TEST_F(KillPointProcessTest, AContractDeletion) {
    const auto remove = [&](AppProcess& app) {
        const auto shown = ShownContracts(app, {"3 present " + provisioning::TestPki::kContractEmaid});
        ASSERT_EQ(shown.size(), 1u);
        const auto element = rig.Elements(app, "pncContracts")[0];
        rig.Request(app, "POST", element["uri"], {{"contractCertificateState", "deleteContract"}});
    };
    const auto judge = [&](AppProcess& app) {
        const Held held = Contract(3);
        EXPECT_EQ(ShownContracts(app, Shown(3, held)), Shown(3, held)) << "the elements agree with the token";
        End(app);
        return held.state == Held::State::Nothing ? Outcome::New
               : held.state == Held::State::Whole ? Outcome::Old
                                                  : Outcome::Neither;
    };
    Report("contract deletion", rig.EveryKillPoint([&] { SeedContract(3); }, remove, judge), false);
}

TEST_F(KillPointProcessTest, AFactoryReset) {
    const auto prepare = [&] {
        SeedContract(0);
        SeedContract(4);
        rig.token.SeedVehicle(0);
    };
    const auto reset = [&](AppProcess& app) {
        const auto resets = rig.Request(app, "GET", "/FactoryReset/resets");
        ASSERT_EQ(resets.status, 200);
        rig.Request(app, "POST", resets.body["elements"][0]["uri"], {{"isFactoryDefault", true}});
    };
    const auto judge = [&](AppProcess& app) {
        const Held first = Contract(0);
        const Held second = Contract(4);
        const Held keys = Vehicle();
        EXPECT_NE(keys.id, "1") << "the reset's old vehicle certificate is in label set 0";
        std::vector<std::string> expected = Shown(0, first);
        const auto more = Shown(4, second);
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_EQ(ShownContracts(app, expected), expected) << "the elements agree with the token";
        const auto vehicle = rig.Elements(app, "pncVehicleCertificates");
        const auto resets = rig.Request(app, "GET", "/FactoryReset/resets");
        End(app);
        const bool nothing = first.state == Held::State::Nothing && second.state == Held::State::Nothing &&
                             keys.state == Held::State::Nothing;
        const bool whole = first.state == Held::State::Whole && second.state == Held::State::Whole &&
                           keys.state == Held::State::Whole;
        EXPECT_EQ(resets.body["elements"][0].value("isFactoryDefault", !nothing), nothing)
            << "isFactoryDefault agrees with the token";
        EXPECT_EQ(vehicle.size(), 1u);
        for (const auto& element : vehicle) {
            EXPECT_EQ(element.value("pncVehicleCertificateState", "") == "successful", keys.state == Held::State::Whole)
                << element.dump();
        }
        return nothing ? Outcome::New : whole ? Outcome::Old : Outcome::Neither;
    };
    Report("factory reset", rig.EveryKillPoint(prepare, reset, judge), false);
}

TEST_F(KillPointProcessTest, ARootCaContainerInstallation) {
    // The old container: the test PKI's V2G root in V2G slot 1 and its MO
    // root in PE slot 1; the new one: the MO root in V2G slot 1 and the V2G
    // root in V2G slot 2, no PE root.
    const auto& pki = rig.token.Pki();
    const std::string folder = rig.folders.data.Path().string();
    for (const auto& [name, role] : {std::pair{"/v2g.der", PkiRole::V2gRootCa}, std::pair{"/mo.der", PkiRole::MoRootCa}}) {
        const auto der = pki.Certificate(role).BER_encode();
        std::ofstream(folder + name, std::ios::binary).write(reinterpret_cast<const char*>(der.data()), der.size());
    }
    const std::string pkiFolder = (std::filesystem::path(rig.token.ConfigFile()).parent_path() / "pki").string();
    const auto written = RunShellCommand(kBrant + " rootca --pki '" + pkiFolder + "' --cid C-NEW --v2g '" + folder +
                                         "/mo.der' --v2g '" + folder + "/v2g.der' > '" + folder + "/c.txt'");
    ASSERT_EQ(written.exit_code, 0) << written.output;
    const std::string container = ReadFile(folder + "/c.txt");
    const std::string v2g = pki.Certificate(PkiRole::V2gRootCa).subject_dn().get_first_attribute("CN");
    const std::string mo = pki.Certificate(PkiRole::MoRootCa).subject_dn().get_first_attribute("CN");
    const std::vector<std::string> oldRoots = {"5_11:" + mo, "5_21:" + v2g};
    const std::vector<std::string> newRoots = {"5_21:" + mo, "5_22:" + v2g};

    const auto prepare = [&] {
        for (int slot = 1; slot <= 5; ++slot) {
            for (const char* group : {"5_1", "5_2", "5_11", "5_12"}) {
                rig.token.Remove(group + std::to_string(slot), ObjectClass::Certificate);
            }
        }
        rig.token.SeedRootCertificate(true, 0, pki.Certificate(PkiRole::V2gRootCa));
        rig.token.SeedRootCertificate(false, 0, pki.Certificate(PkiRole::MoRootCa));
        rig.Store("rootcaCID", "C-OLD");
    };
    const auto install = [&](AppProcess& app) {
        rig.Request(app, "POST", "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers",
                    {{"rootCertificateContainerRef", rig.Upload(app, container)}});
    };
    const auto judge = [&](AppProcess& app) {
        const auto shown = rig.Elements(app, "pncRootCaCertificateContainers");
        End(app);
        const auto roots = Roots();
        const std::string id = rig.StoredTexts()["rootcaCID"];
        EXPECT_EQ(shown.size(), 1u) << shown.dump();
        for (const auto& element : shown) {
            EXPECT_EQ(element.value("rootCertificateContainerStatus", ""), "successful");
            EXPECT_EQ(element.value("rootCertificateContainerId", ""), id) << "the element agrees with the store";
        }
        if (roots == oldRoots) {
            EXPECT_EQ(id, "C-OLD") << "rootcaCID agrees with the token";
            return Outcome::Old;
        }
        if (roots == newRoots) {
            EXPECT_EQ(id, "C-NEW") << "rootcaCID agrees with the token";
            return Outcome::New;
        }
        ADD_FAILURE() << "roots: " << ::testing::PrintToString(roots);
        return Outcome::Neither;
    };
    Report("root CA container installation", rig.EveryKillPoint(prepare, install, judge), true);
}

TEST_F(KillPointProcessTest, AVehicleCertificateInstallation) {
    // A first vehicle certificate for the request pending in label set 1: the
    // process publishes its stored container at start ("csrPending"), and the
    // backend's chain answers it.
    std::string chain;
    const auto prepare = [&] {
        for (const char* label : {"5_70", "5_71", "5_170", "5_171"}) {
            rig.token.Remove(label, ObjectClass::Certificate);
        }
        for (const char* label : {"5_80", "5_81"}) {
            rig.token.Remove(label, ObjectClass::PrivateKey);
        }
        for (const char* label : {"5_90", "5_91"}) {
            rig.token.Remove(label, ObjectClass::PublicKey);
        }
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
        End(app);
        const Held held = Vehicle();
        EXPECT_EQ(shown == "successful", held.state == Held::State::Whole) << "the element agrees with the token";
        return held.state == Held::State::Nothing ? Outcome::Old
               : held.state == Held::State::Whole && held.id == "1" ? Outcome::New
                                                                    : Outcome::Neither;
    };
    Report("vehicle certificate installation", rig.EveryKillPoint(prepare, install, judge), true);
}

}  // namespace
}  // namespace pnc::test
