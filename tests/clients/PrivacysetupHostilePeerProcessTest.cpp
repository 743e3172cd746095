// The real pnc-app beside a privacy-setup peer that floods its streams, fails
// them as they open, makes each opening costly, goes silent or answers its
// plain reads in hostile ways: each change of the privacy mode is handed on
// within a bound whatever the peer sent before and for as long as it runs,
// and what the peer sends costs the process little CPU time, memory and log.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/clients/PrivacysetupPeerFollowing.h"

namespace {

using namespace std::chrono_literals;
using namespace pnc::test::privacysetup;

class PrivacysetupHostilePeerProcess : public ::testing::TestWithParam<Case> {};

TEST_P(PrivacysetupHostilePeerProcess, HandsTheLastModeOnWithinItsBoundAtABoundedCost) { FollowThePeer(GetParam()); }

// Under a flood the client drops the stream and reads the group afresh after
// its reconnect interval (1 s); without one it hands a change on as it reads
// it, which a loaded machine running sanitizers may delay. A peer whose every
// opening costs 1 MB, for longer than such debts took to repay at a 64th of
// the budget; a peer whose stream failed as it opened for a minute is
// followed again within 3 s of behaving, the longest pause between the
// attempts being 2 s.
INSTANTIATE_TEST_SUITE_P(
    HostilePeer, PrivacysetupHostilePeerProcess,
    ::testing::Values(Case{"FlipsThenPrivacyOn", 1, Sending::kFlips, 4s, false, false, 3000ms},
                      Case{"FlipsThenPrivacyOff", 1, Sending::kFlips, 4s, true, true, 3000ms},
                      Case{"AMegabyteExtensionPerEvent", 1, Sending::kExtensions, 4s, true, true, 3000ms},
                      Case{"SixtyFourGroupsFlooding", 64, Sending::kFlips, 4s, false, false, 3000ms},
                      Case{"CommentLines", 1, Sending::kComments, 4s, true, false, 3000ms},
                      Case{"NewServicesOnTheServiceList", 1, Sending::kNewServices, 4s, true, false, 1000ms},
                      Case{"AStreamThatFailsAsItOpens", 1, Sending::kFailsAtOnce, 4s, true, std::nullopt, 0ms},
                      Case{"NothingAfterOneChange", 1, Sending::kHeartbeats, 0s, true, false, 1000ms},
                      Case{"AMegabyteExtensionAtEveryOpening", 1, Sending::kExtendedOpenings, 15s, true, false,
                           3000ms, 17, 15s},
                      Case{"AMebibyteOfCommentsBeforeTheStateAtEveryOpening", 1, Sending::kCommentsBeforeTheState, 15s,
                           true, false, 3000ms, 17, 15s},
                      Case{"AStreamThatFailsAsItOpensForAMinuteThenBehaves", 1, Sending::kFailsUntilTheFirstChange, 60s,
                           true, false, 3000ms, 15, 3s, 3000ms}),
    CaseName);

// A stream dropped under a flood whose openings owe, while the peer answers
// each plain GET of the group in a hostile way: each plain read holds the
// stream's thread no longer than its bound and never deepens what the share
// owes, the stream is opened again on its backoff, and once the peer
// behaves its latest value is handed on within 3 s, each later change
// within 100 ms.
INSTANTIATE_TEST_SUITE_P(
    HostilePlainReads, PrivacysetupHostilePeerProcess,
    ::testing::Values(Case{"AnEndlessBody", 1, Sending::kCostlyOpeningsUntilTheFirstChange, 10s, true, false, 100ms,
                           12, 1s, 0ms, Answering::kEndlessBody, 3000ms},
                      Case{"AByteEveryFiftyMilliseconds", 1, Sending::kCostlyOpeningsUntilTheFirstChange, 10s, true,
                           false, 100ms, 12, 1s, 0ms, Answering::kTrickle, 3000ms},
                      Case{"AServerError", 1, Sending::kCostlyOpeningsUntilTheFirstChange, 10s, true, false, 100ms, 12,
                           1s, 0ms, Answering::kServerError, 3000ms},
                      Case{"AHugeBody", 1, Sending::kCostlyOpeningsUntilTheFirstChange, 10s, true, false, 100ms, 12, 1s,
                           0ms, Answering::kHugeBody, 3000ms},
                      Case{"AContraryState", 1, Sending::kCostlyOpeningsUntilTheFirstChange, 10s, true, false, 100ms,
                           12, 1s, 0ms, Answering::kContrary, 3000ms}),
    CaseName);

}  // namespace
