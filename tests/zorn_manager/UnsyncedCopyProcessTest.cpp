// A power loss that keeps a token object's removal but not the content of a
// copy made just before it (delayed allocation) loses no credential: the real
// pnc-app ends right after each write of a contract installation into an
// occupied slot (PNC_TEST_EXIT_AFTER_WRITE), emptying first every token
// object file made since its last sync of the token
// (PNC_TEST_LOSE_UNSYNCED_OBJECTS), and is started again; each time the token
// holds the complete old or the complete new contract, nothing staged,
// unlabelled or recorded is left, and the REST elements agree with the token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "tests/zorn_manager/PowerLossChanges.h"
#include "tests/zorn_manager/PowerLossRig.h"

namespace pnc::test {
namespace {

using Outcome = PowerLossRig::Outcome;

TEST(UnsyncedCopyProcessTest, AContractInstalledIntoAnOccupiedSlotKeepsNoHalfOfItsRelabelledObjects) {
    PowerLossRig rig;
    const auto installation = ContractIntoOccupiedSlot(rig, 3);
    ::setenv("PNC_TEST_LOSE_UNSYNCED_OBJECTS", "1", 1);
    const auto points = rig.EveryKillPoint(installation.prepare, installation.change, installation.judge);
    ::unsetenv("PNC_TEST_LOSE_UNSYNCED_OBJECTS");
    std::cout << "contract installation losing what was not synced: " << points.Summary() << std::endl;
    EXPECT_EQ(points.Count(Outcome::Neither), 0u) << points.Summary();
    EXPECT_GT(points.Count(Outcome::Old), 0u) << points.Summary();
    EXPECT_GT(points.Count(Outcome::New), 0u) << points.Summary();
}

}  // namespace
}  // namespace pnc::test
