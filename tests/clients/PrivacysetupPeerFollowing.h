#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace pnc::test::privacysetup {

// What the peer's group streams send after their snapshot. A flood of
// updates keeps the first group at the opposite of its last value, flipping
// it to that value and back now and then, so that a client that reads the
// flood late hands on the opposite.
enum class Sending {
    // Updates as fast as the client takes them.
    kFlips,
    // Updates, each a 180-byte event in a chunk with a 1,000,000-byte
    // extension.
    kExtensions,
    // Comment lines without end.
    kComments,
    // A heartbeat now and then; the service list's stream sends new services
    // without end.
    kNewServices,
    // A heartbeat now and then.
    kHeartbeats,
    // A chunk-size line without end instead of a snapshot.
    kFailsAtOnce,
    // Nothing but the changes: the project's own peer, pnc-privacysetup.
    kOrdinary,
    // The group's state at each opening, and each update, in a chunk whose
    // size line carries a 1,000,000-byte extension; a heartbeat now and then.
    kExtendedOpenings,
    // 1 MiB of comment lines before the group's state at each opening;
    // updates, and a heartbeat now and then.
    kCommentsBeforeTheState,
    // A chunk-size line without end instead of a snapshot until the first
    // change; from then on the group's state, updates and a heartbeat now and
    // then.
    kFailsUntilTheFirstChange,
    // Until the first change, the group's state at each opening in a chunk
    // with a 1,000,000-byte extension and then updates so, without end: the
    // stream is dropped, and its share owes as it opens again. From then on
    // the group's state, updates and a heartbeat now and then.
    kCostlyOpeningsUntilTheFirstChange,
    // Every group changes as the first does: an update at each change, a
    // heartbeat every 100 ms otherwise.
    kEveryGroupChanges,
};

// How the peer answers a plain GET of a group.
enum class Answering {
    // The group's state.
    kState,
    // A body without length that never ends.
    kEndlessBody,
    // A byte every 50 ms without end.
    kTrickle,
    // 500, without a body.
    kServerError,
    // A body of 4 MiB.
    kHugeBody,
    // The opposite of the group's locationData.
    kContrary,
};

struct Case {
    const char* name;
    std::size_t groups;
    Sending sending;
    // How long the peer sends so before the first group's first change.
    std::chrono::seconds flood;
    // The first group's locationData at the start, and what its changes set
    // it to, back and forth (none: it never changes).
    bool firstValue;
    std::optional<bool> lastValue;
    // Within how long of each change the process hands its mode on.
    std::chrono::milliseconds bound;
    // How often the first group changes, each change `period` after the one
    // before.
    std::size_t changes = 1;
    std::chrono::milliseconds period{0};
    // Within how long of the first change the group's stream counts as
    // subscribed again, and a change before then is handed on by then (zero:
    // the stream is never lost).
    std::chrono::milliseconds back{0};
    Answering answering = Answering::kState;
    // Within how long of the first change the process follows the peer
    // again, its stream kept subscribed meanwhile: a change before then is
    // handed on by then.
    std::chrono::milliseconds followedAgain{0};
    // The part of the changes, in thousandths, that must be handed on within
    // the bound.
    std::size_t inTimePerMille = 1000;
    // An ordinary peer: its stream is never dropped, and no mode is handed
    // on that a change made `bound` before had replaced.
    bool ordinary = false;
    // How much longer each write of the process's key-value store takes as
    // it syncs.
    std::chrono::milliseconds slowStoreSync{0};
};

void PrintTo(const Case& entry, std::ostream* out);
std::string CaseName(const ::testing::TestParamInfo<Case>& info);

// The real pnc-app beside the case's peer: each change of the first group is
// handed on within the case's bound, and what the peer sends costs the
// process little CPU time, memory and log.
void FollowThePeer(const Case& entry);

}  // namespace pnc::test::privacysetup
