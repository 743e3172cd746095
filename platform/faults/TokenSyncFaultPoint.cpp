/*
 * Fails a token sync when either the choice made in the process or the setting says so.
 */
#include "platform/faults/TokenSyncFaultPoint.h"

#include "platform/faults/ChosenOccurrence.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

ChosenOccurrence g_syncs;

}  // namespace

// Next comes first because || stops at true: the other way round, syncs failed by the setting
// would go uncounted.
bool TokenSyncFaultPoint::Fails() { return g_syncs.Next() || Settings::TestFailTokenSync(); }

void TokenSyncFaultPoint::FailSync(unsigned long sync, bool later_ones) { g_syncs.Choose(sync, later_ones); }

unsigned long TokenSyncFaultPoint::Counted() { return g_syncs.Counted(); }

}  // namespace pnc::platform
