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

void Arm(const std::optional<unsigned long>& limit) {
    if (limit) {
        g_writes_left = *limit;
        g_armed = true;
    }
}

}  // namespace

WriteFaultPoint::Change::Change() {
    if (g_depth.fetch_add(1) != 0 || g_used.exchange(true)) {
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
WriteFaultPoint::Recovery::Recovery() { Arm(Settings::TestExitAfterRecoveryWrite()); }

WriteFaultPoint::Recovery::~Recovery() { g_armed = false; }

void WriteFaultPoint::WriteDone() {
    if (!g_armed.load(std::memory_order_relaxed)) {
        return;
    }
    if (g_writes_left.fetch_sub(1) == 1) {
        // No log line, no destructors, no flush: the process ends as at a
        // power loss.
        UnsyncedObjectsFaultPoint::Lose();
        ::_exit(kExitStatus);
    }
}

}  // namespace pnc::platform
