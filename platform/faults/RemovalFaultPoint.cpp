/*
 * Refuses token object removals by two independent counters, one for the setting and one for the
 * choice made in the process; store removals follow their setting alone.
 */
#include "platform/faults/RemovalFaultPoint.h"

#include <atomic>

#include "platform/faults/ChosenOccurrence.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

std::atomic<unsigned long> g_token_removals{0};
ChosenOccurrence g_chosen_removals;

}  // namespace

bool RemovalFaultPoint::RefusesTokenRemoval() {
    // Counted before the setting is looked at, so that the short-circuit below cannot leave a
    // removal out of TokenRemovals.
    const bool chosen = g_chosen_removals.Next();
    const auto refused = Settings::TestRefuseTokenRemoval();
    // fetch_add gives the old value, so the + 1 numbers removals from 1: a setting of 2 refuses
    // the second call.
    return (refused && g_token_removals.fetch_add(1) + 1 == *refused) || chosen;
}

bool RemovalFaultPoint::FailsStoreRemoval() { return Settings::TestFailStoreRemoval(); }

void RemovalFaultPoint::RefuseTokenRemoval(unsigned long removal, bool later_ones) {
    g_chosen_removals.Choose(removal, later_ones);
}

unsigned long RemovalFaultPoint::TokenRemovals() { return g_chosen_removals.Counted(); }

}  // namespace pnc::platform
