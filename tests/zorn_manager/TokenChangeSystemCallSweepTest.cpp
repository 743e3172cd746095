// Every road of a credential change (TokenChangeRoads) with the k-th of a
// system call that SoftHSM2 or the key-value store makes failing, as a
// medium that fails there makes it fail (SystemCallFaults): the token
// library and the store react as they do on such a medium, not as a fault
// point of ours pretends. SoftHSM2 hides an object from the process before
// it removes its file, reports a removal failed that it made when the lock
// file is gone, and does not see a lost write at all. TokenChangeSweep judges
// each end.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "tests/common/SystemCallFaults.h"
#include "tests/zorn_manager/TokenChangeRoads.h"
#include "tests/zorn_manager/TokenChangeSweep.h"

namespace pnc::test {
namespace {

using Call = SystemCallFaults::Call;

const std::vector<Fault> kSystemCallFaults = {
    {"SoftHSM2 failing to remove an object file", FaultKind::kSystemCall, false, Call::kObjectRemoval, EIO},
    {"SoftHSM2 failing to remove every object file from", FaultKind::kSystemCall, true, Call::kObjectRemoval, EIO},
    {"SoftHSM2 removing an object file whose lock file is gone", FaultKind::kSystemCall, false, Call::kLockLoss,
     ENOENT},
    {"SoftHSM2 losing the write of an object file", FaultKind::kSystemCall, false, Call::kObjectWrite, ENOSPC},
    {"the token folder failing its sync", FaultKind::kSystemCall, false, Call::kSync, EIO},
    {"the key-value store failing its write", FaultKind::kSystemCall, false, Call::kWrite, ENOSPC, true},
    {"the key-value store failing its rename", FaultKind::kSystemCall, false, Call::kRename, EIO, true},
};

class TokenChangeSystemCallSweepTest : public TokenChangeSweep, public ::testing::WithParamInterface<RoadPath> {};

TEST_P(TokenChangeSystemCallSweepTest, EveryFailingCallEndsOldOrNewAsTheClientWasToldAndTheCredentialTakesALaterChange) {
    Sweep(GetParam().road, GetParam().path, kSystemCallFaults);
}

INSTANTIATE_TEST_SUITE_P(Roads, TokenChangeSystemCallSweepTest, ::testing::ValuesIn(RoadPaths({Path::kChange})),
                         RoadPathName);

}  // namespace
}  // namespace pnc::test
