/*
 * Keeps one process-wide count of relabellings, which choosing a number restarts.
 */
#include "platform/faults/RelabelFaultPoint.h"

#include "platform/faults/ChosenOccurrence.h"

namespace pnc::platform {
namespace {

ChosenOccurrence g_relabels;

}  // namespace

// Asking is what counts: a second call for the same copy would shift the chosen number onto
// another one.
bool RelabelFaultPoint::RefusesRelabel() { return g_relabels.Next(); }

void RelabelFaultPoint::RefuseRelabel(unsigned long relabel, bool later_ones) {
    g_relabels.Choose(relabel, later_ones);
}

unsigned long RelabelFaultPoint::Relabels() { return g_relabels.Counted(); }

}  // namespace pnc::platform
