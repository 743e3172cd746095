#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_SLOW_STORE_SYNC=<milliseconds>: each write of the
// key-value store takes that much longer as it syncs its file and folder, as
// a disk busy with other writers makes a sync wait. Tests see who waits for
// a store then; without the setting the call costs a lookup of the
// environment.
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class StoreSyncDelayFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // Waits as long as the setting asks, after the store's syncs.
    static void Wait();
#else
    static void Wait() {}
#endif
};

}  // namespace pnc::platform
