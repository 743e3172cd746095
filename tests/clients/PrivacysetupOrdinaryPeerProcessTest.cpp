// The real pnc-app beside ordinary privacy-setup peers for minutes: 64 groups
// each changing once a second, and the project's own peer changing once and
// ten times a second, also while the key-value store syncs slowly. Nearly
// every change is handed on within 100 ms, no mode after a newer one, no
// stream is ever dropped, and the process's CPU time, memory and log stay
// bounded. They run from the optimised build, where they wait for the
// process alone, all at once beside the sweeps, as they wait nearly all that
// time.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/clients/PrivacysetupPeerFollowing.h"

namespace {

using namespace std::chrono_literals;
using namespace pnc::test::privacysetup;

class PrivacysetupOrdinaryPeerProcess : public ::testing::TestWithParam<Case> {};

TEST_P(PrivacysetupOrdinaryPeerProcess, HandsEachChangeOnWithinItsBound) { FollowThePeer(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    ForFiveMinutes, PrivacysetupOrdinaryPeerProcess,
    ::testing::Values(Case{"SixtyFourGroupsEachChangingOnceASecond", 64, Sending::kEveryGroupChanges, 1s, true, false,
                           100ms, 300, 1s, 0ms, Answering::kState, 0ms, 990, true},
                      Case{"TenChangesASecond", 1, Sending::kOrdinary, 1s, true, false, 100ms, 3000, 100ms, 0ms,
                           Answering::kState, 0ms, 995, true}),
    CaseName);

// The project's own peer changing once a second for two minutes: every
// change is handed on within 100 ms. Under the sanitizers, beside the tests
// that flood the process on two busy cores, the peer's and the process's
// threads waited their turns past that bound now and then (2 of 120 changes,
// at 102 and 122 ms); here the bound measures the process.
INSTANTIATE_TEST_SUITE_P(ForTwoMinutes, PrivacysetupOrdinaryPeerProcess,
                         ::testing::Values(Case{"TheProjectsPeerChangingOnceASecond", 1, Sending::kOrdinary, 1s, true,
                                                false, 100ms, 120, 1s, 0ms, Answering::kState, 0ms, 1000, true}),
                         CaseName);

// Ten changes a second of the project's own peer for twenty seconds, while
// each write of the key-value store takes half a second to sync, as on a
// disk busy with other writers: the store holds no change back, nearly every
// change is handed on within 100 ms, no mode after a newer one, and the
// stream is never dropped.
INSTANTIATE_TEST_SUITE_P(
    StoreSyncingSlowly, PrivacysetupOrdinaryPeerProcess,
    ::testing::Values(Case{"TenChangesASecond", 1, Sending::kOrdinary, 1s, true, false, 100ms, 200, 100ms, 0ms,
                           Answering::kState, 0ms, 990, true, 500ms}),
    CaseName);

}  // namespace
