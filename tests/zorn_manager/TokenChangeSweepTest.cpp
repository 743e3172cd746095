// Every road of a credential change (TokenChangeRoads), stopped at every
// step of every path it can take through the fault points of the process:
// a change asked for over REST while, at its k-th step, the power is cut
// (every later token and store write refused, as a power loss leaves them),
// the token refuses a removal or relabelling (that one, or every one from
// there until the restart), or the token cannot be synced. The undoing of
// an installation into an empty slot is reached by a token that refuses
// every relabelling, and the recovery at start is cut in turn after a change
// stopped right after its record. TokenChangeSweep judges each end.
#include <gtest/gtest.h>

#include <vector>

#include "tests/zorn_manager/TokenChangeRoads.h"
#include "tests/zorn_manager/TokenChangeSweep.h"

namespace pnc::test {
namespace {

const std::vector<Fault> kFaults = {
    {"the power cut after write", FaultKind::kPowerCut, false},
    {"the token refusing removal", FaultKind::kRemoval, false},
    {"the token refusing every removal from", FaultKind::kRemoval, true},
    {"the token refusing relabelling", FaultKind::kRelabel, false},
    {"the token refusing every relabelling from", FaultKind::kRelabel, true},
    {"the token failing sync", FaultKind::kSyncFailure, false},
};

class TokenChangeSweepTest : public TokenChangeSweep, public ::testing::WithParamInterface<RoadPath> {};

TEST_P(TokenChangeSweepTest, EveryStepEndsOldOrNewAsTheClientWasToldAndTheCredentialTakesALaterChange) {
    Sweep(GetParam().road, GetParam().path, kFaults);
}

INSTANTIATE_TEST_SUITE_P(Roads, TokenChangeSweepTest,
                         ::testing::ValuesIn(RoadPaths({Path::kChange, Path::kUndo, Path::kRecovery})), RoadPathName);

}  // namespace
}  // namespace pnc::test
