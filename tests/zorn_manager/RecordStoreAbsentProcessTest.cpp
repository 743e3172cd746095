// A start without the key-value store (the data folder not mounted yet) must
// not finish a credential change it cannot read the record of: the real
// pnc-app ends right after a write of the change (PNC_TEST_EXIT_AFTER_WRITE),
// starts once without the data folder and once more with it; then the token
// holds the complete old or the complete new credential, nothing staged,
// unlabelled or recorded is left, and the REST elements agree with the token.
// Without the store no change can be recorded, so none is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/zorn_manager/PowerLossChanges.h"
#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

using Outcome = PowerLossRig::Outcome;
using Held = PowerLossRig::Held;

const std::string kKept = "cannot be read: staged token objects are kept for a start that can read them";

class RecordStoreAbsentProcessTest : public ::testing::Test {
protected:
    // Runs `body` while PNC_DATA_DIR names a folder that does not exist.
    template <typename Body>
    void WithoutDataFolder(Body body) {
        const std::string folder = rig.folders.data.Path().string();
        ::setenv("PNC_DATA_DIR", (folder + "/not mounted").c_str(), 1);
        body();
        ::setenv("PNC_DATA_DIR", folder.c_str(), 1);
    }

    // A start that cannot read the change records, ended once it serves.
    void StartWithoutStore() {
        WithoutDataFolder([&] {
            const auto app = rig.Start();
            EXPECT_TRUE(app->WaitForLine(kKept)) << "the start without the store says why it keeps staged objects";
            PowerLossRig::End(*app);
        });
    }

    // Every kill point of the change, each followed by a start without the store.
    void EveryKillPoint(const std::string& name, const PowerLossChange& change) {
        const auto points =
            rig.EveryKillPoint(change.prepare, change.change, change.judge, [&] { StartWithoutStore(); });
        std::cout << name << ": " << points.Summary() << std::endl;
        EXPECT_EQ(points.Count(Outcome::Neither), 0u) << name << ": " << points.Summary();
        EXPECT_GT(points.Count(Outcome::Old), 0u) << name << ": " << points.Summary();
        EXPECT_GT(points.Count(Outcome::New), 0u) << name << ": " << points.Summary();
    }

    PowerLossRig rig;
};

TEST_F(RecordStoreAbsentProcessTest, AContractInstalledIntoAnOccupiedSlot) {
    EveryKillPoint("contract installation into an occupied slot", ContractIntoOccupiedSlot(rig, 3));
}

TEST_F(RecordStoreAbsentProcessTest, ARootCaContainerInstallation) {
    EveryKillPoint("root CA container installation", RootCaContainerReplacement(rig));
}

TEST_F(RecordStoreAbsentProcessTest, AVehicleCertificateRenewal) {
    EveryKillPoint("vehicle certificate renewal", VehicleCertificateRenewal(rig));
}

TEST_F(RecordStoreAbsentProcessTest, WithoutTheStoreAContractInstallationIsRefusedAndTheSlotKeepsItsContract) {
    const auto installation = ContractIntoOccupiedSlot(rig, 3);
    installation.prepare();
    WithoutDataFolder([&] {
        const auto app = rig.Start();
        installation.change(*app);
        EXPECT_TRUE(app->WaitForLine("The token change records cannot be read: no change of credentials may begin"));
        PowerLossRig::End(*app);
    });
    const Held held = rig.Contract(3);
    EXPECT_EQ(held.state, Held::State::Whole);
    EXPECT_EQ(held.id, provisioning::TestPki::kContractEmaid);
    rig.ExpectNothingLeftOver("after the refused installation");
}

}  // namespace
}  // namespace pnc::test
