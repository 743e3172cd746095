#pragma once

namespace pnc::platform {

// Refuses the copy that gives a token object its new label, as a token that
// fails there does; the original stays. Tests that run the components in
// their own process choose the relabelling (RefuseRelabel); nothing is
// refused otherwise, at the cost of an atomic counter.
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class RelabelFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // Called right before each copy of a token object under a new label:
    // whether to refuse it.
    static bool RefusesRelabel();

    // Counts the relabellings from 1 on and refuses the one numbered
    // `relabel` (0: none); with `later_ones` every one after it as well.
    static void RefuseRelabel(unsigned long relabel, bool later_ones);
    // The relabellings counted since RefuseRelabel.
    static unsigned long Relabels();
#else
    static constexpr bool RefusesRelabel() { return false; }
#endif
};

}  // namespace pnc::platform
