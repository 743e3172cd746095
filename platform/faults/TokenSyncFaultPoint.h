#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_TOKEN_SYNC=1: each sync of the token's file
// system reports a failure, as a medium with an I/O error does. Tests see
// what a credential change makes of it; without the setting the call costs a
// lookup of the environment. Tests that run the components in their own
// process fail a chosen sync instead (FailSync).
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class TokenSyncFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // Whether the token sync that has just run is to count as failed.
    static bool Fails();

    // Counts the syncs from 1 on and fails the one numbered `sync` (0:
    // none); with `later_ones` every one after it as well.
    static void FailSync(unsigned long sync, bool later_ones);
    // The syncs counted since FailSync.
    static unsigned long Counted();
#else
    static constexpr bool Fails() { return false; }
#endif
};

}  // namespace pnc::platform
