#include "platform/faults/WriteFaultPoint.h"

#include <unistd.h>

#include <atomic>
#include <optional>

#include "platform/faults/UnsyncedObjectsFaultPoint.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

// Only the first change of the process counts; the limit is read there.
std::atomic<int> g_depth{0};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_used{false};
std::atomic<unsigned long> g_writes_left{0};
// A cut asked for in the process, by scope (0 for none), and whether the
// armed limit cuts rather than ends the process.
std::atomic<unsigned long> g_cut_next[2] = {0, 0};
std::atomic<bool> g_cuts{false};
std::atomic<bool> g_cut{false};

void Arm(const std::optional<unsigned long>& limit, bool cuts = false) {
    if (limit) {
        g_writes_left = *limit;
        g_cuts = cuts;
        g_armed = true;
    }
}

// Arms a cut asked for the scope; false when none was.
bool ArmCut(WriteFaultPoint::Scope scope) {
    const unsigned long writes = g_cut_next[static_cast<int>(scope)].exchange(0);
    if (writes == 0) {
        return false;
    }
    Arm(writes, true);
    return true;
}

}  // namespace

WriteFaultPoint::Change::Change() {
    if (g_depth.fetch_add(1) != 0 || ArmCut(Scope::kChange) || g_used.exchange(true)) {
        return;
    }
    Arm(Settings::TestExitAfterWrite());
}

WriteFaultPoint::Change::~Change() {
    if (g_depth.fetch_sub(1) == 1) {
        g_armed = false;
    }
}

// The recovery runs once, at start, before any change.
WriteFaultPoint::Recovery::Recovery() {
    if (!ArmCut(Scope::kRecovery)) {
        Arm(Settings::TestExitAfterRecoveryWrite());
    }
}

WriteFaultPoint::Recovery::~Recovery() { g_armed = false; }

void WriteFaultPoint::WriteDone() {
    if (!g_armed.load(std::memory_order_relaxed)) {
        return;
    }
    if (g_writes_left.fetch_sub(1) != 1) {
        return;
    }
    if (g_cuts) {
        g_armed = false;
        g_cut = true;
        return;
    }
    // No log line, no destructors, no flush: the process ends as at a
    // power loss.
    UnsyncedObjectsFaultPoint::Lose();
    ::_exit(kExitStatus);
}

void WriteFaultPoint::CutNext(Scope scope, unsigned long writes) { g_cut_next[static_cast<int>(scope)] = writes; }

void WriteFaultPoint::PowerBack() {
    for (auto& writes : g_cut_next) {
        writes = 0;
    }
    g_cut = false;
}

bool WriteFaultPoint::Refuses() { return g_cut.load(std::memory_order_relaxed); }

}  // namespace pnc::platform
