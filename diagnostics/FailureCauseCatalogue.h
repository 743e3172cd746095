#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/CommandIds.h"
#include "common/CounterIndex.h"

namespace pnc::diag {

// What the command worker does for each command: the 39 failure causes (a
// cause is numbered by its setter's command) and the 15 group resetters.
// DTC events are named by their slot in dtc::DtcEventsInCreationOrder.

// No DTC event.
constexpr std::size_t kNoDtcEvent = SIZE_MAX;

struct FailureCause {
    // The DiagInterface operation that sets the cause; "Setter" and its name
    // without "Set" name the handler in its log lines.
    const char* setter;
    // Whether queuing the command writes the operation's log line.
    bool loggedWhenQueued;
    pnc_diag_utilities::COUNTERINDEX counter;
    // The DTC event reported failed when the cause becomes active.
    std::size_t dtcEvent;
};

struct GroupResetter {
    pnc_diag_utilities::COMMAND_IDS command;
    // The log line's text, after "[DIAG]DiagInterfaceImpl::", when the command is queued.
    const char* queuedText;
    // The flags cleared: causes firstCause .. firstCause + causeCount - 1.
    std::uint8_t firstCause;
    std::uint8_t causeCount;
    // The DTC event reported passed.
    std::size_t dtcEvent;
};

// Each cause has a lifetime counter of its own.
constexpr std::size_t kFailureCauseCount = pnc_diag_utilities::kLifetimeCounterCount;

extern const std::array<FailureCause, kFailureCauseCount> kFailureCauses;
extern const std::array<GroupResetter, 15> kGroupResetters;

}  // namespace pnc::diag
