#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_FOLDER_SYNC=1: the key-value store's sync of
// its folder, after a new file has taken the old one's place, reports a
// failure, as a medium with an I/O error at that moment does. Tests see what
// callers are told then; without the setting the call costs a lookup of the
// environment.
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class FolderSyncFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // Whether the folder sync that has just run is to count as failed.
    static bool Fails();
#else
    static constexpr bool Fails() { return false; }
#endif
};

}  // namespace pnc::platform
