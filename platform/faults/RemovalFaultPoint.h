#pragma once

namespace pnc::platform {

// Test settings that refuse a removal, as a token or a medium that fails
// there does: PNC_TEST_REFUSE_TOKEN_REMOVAL=N, the Nth removal of a token
// object since start; PNC_TEST_FAIL_STORE_REMOVAL=1, every removal of a
// key-value store entry. Tests see what a change makes of a refusal in the
// real process; without the settings the calls cost a lookup of the
// environment. Tests that run the components in their own process refuse a
// chosen token object removal instead (RefuseTokenRemoval).
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class RemovalFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // Called right before each token object removal: whether to refuse it.
    static bool RefusesTokenRemoval();
    // Called right before each key-value store removal: whether to fail it.
    static bool FailsStoreRemoval();

    // Counts the token object removals from 1 on and refuses the one
    // numbered `removal` (0: none); with `later_ones` every one after it as
    // well.
    static void RefuseTokenRemoval(unsigned long removal, bool later_ones);
    // The token object removals counted since RefuseTokenRemoval.
    static unsigned long TokenRemovals();
#else
    static constexpr bool RefusesTokenRemoval() { return false; }
    static constexpr bool FailsStoreRemoval() { return false; }
#endif
};

}  // namespace pnc::platform
