// A power loss after any write of a credential change loses no credential:
// the real pnc-app ends right after the first, second, ... write of the change
// (PNC_TEST_EXIT_AFTER_WRITE) and is started again; each time the token holds
// the complete old or the complete new credential (the key signs, OpenSSL
// verifies the certificate and its chain), nothing staged, unlabelled or
// recorded is left, and the REST elements agree with the token.
#include <gtest/gtest.h>

#include <botan/x509cert.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/common/BoundedThread.h"
#include "tests/common/DataFile.h"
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

std::string CaptureBytes() {
    const auto bytes = ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi");
    return std::string(bytes.begin(), bytes.end());
}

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

    // The labels of contract slot `slot` that the token holds, by kind.
    std::vector<std::string> SlotObjects(int slot) const {
        std::vector<std::string> objects;
        for (const auto& object : rig.Objects()) {
            if (object.label.size() == 4 && object.label.compare(0, 2, "5_") == 0 &&
                object.label[2] >= '3' && object.label[2] <= '6' && object.label[3] == '0' + slot) {
                objects.push_back(object.kind + " " + object.label);
            }
        }
        return objects;
    }

    // The EMAID of the contract certificate of the slot (its CKA_ID).
    std::string SlotEmaid(int slot) const {
        for (const auto& object : rig.Objects()) {
            if (object.kind == "Certificate" && object.label == "5_5" + std::to_string(slot)) {
                return object.id;
            }
        }
        return "";
    }

    // A whole contract in the slot: its four objects, the key signing for the
    // contract certificate, the chain leading from it to MO Sub-CA 1.
    bool WholeContract(int slot) const {
        const std::string digit = std::to_string(slot);
        const std::vector<std::string> expected = {"Certificate 5_3" + digit, "Certificate 5_4" + digit,
                                                   "Certificate 5_5" + digit, "Private Key 5_6" + digit};
        return SlotObjects(slot) == expected && rig.KeySignsFor("5_6" + digit, "5_5" + digit) &&
               rig.ChainVerifies("5_5" + digit, {rig.CertificateDer("5_4" + digit), rig.CertificateDer("5_3" + digit)});
    }

    // The contract elements the process shows for the slot, as "state emaid".
    static std::vector<std::string> ContractElements(const nlohmann::json& elements, int slot) {
        std::vector<std::string> shown;
        for (const auto& element : elements) {
            if (element.value("name", "") == std::to_string(slot)) {
                shown.push_back(element.value("contractCertificateState", "") + " " + element.value("contractId", ""));
            }
        }
        return shown;
    }

    PowerLossRig rig;
};

TEST_F(KillPointProcessTest, AContractInstalledIntoAnOccupiedSlot) {
    SeedCaptureCredentials();
    const auto prepare = [&] {
        for (const char* label : {"5_33", "5_43", "5_53", "5_133", "5_143", "5_153"}) {
            rig.token.Remove(label, ObjectClass::Certificate);
        }
        for (const char* label : {"5_63", "5_163"}) {
            rig.token.Remove(label, ObjectClass::PrivateKey);
        }
        rig.token.SeedContract(3);
    };
    const auto install = [&](AppProcess& app) {
        rig.Request(app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                    {{"name", "3"}, {"contractCertificateRef", rig.Upload(app, CaptureBytes())}});
    };
    const auto judge = [&](AppProcess& app) {
        std::vector<std::string> shown;
        EXPECT_TRUE(Eventually([&] {
            shown = ContractElements(rig.Elements(app, "pncContracts"), 3);
            return !shown.empty();
        }));
        app.Signal(SIGKILL);
        app.WaitForExit(std::chrono::seconds(10));
        const std::string emaid = SlotEmaid(3);
        EXPECT_EQ(shown, std::vector<std::string>{"present " + emaid}) << "the element agrees with the token";
        if (!WholeContract(3)) {
            return Outcome::Neither;
        }
        return emaid == provisioning::TestPki::kContractEmaid ? Outcome::Old
               : emaid == kCaptureEmaid                       ? Outcome::New
                                                              : Outcome::Neither;
    };
    const auto points = rig.EveryKillPoint(prepare, install, judge);
    std::cout << "contract installation into an occupied slot: " << points.Summary() << std::endl;
    EXPECT_EQ(points.Count(Outcome::Neither), 0u) << points.Summary();
    EXPECT_GT(points.Count(Outcome::Old), 1u) << points.Summary();
    EXPECT_GT(points.Count(Outcome::New), 1u) << points.Summary();
}

}  // namespace
}  // namespace pnc::test
