#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_FOLDER_SYNC=1: the key-value store's sync of
// its folder, after a new file has taken the old one's place, reports a
// failure, as a medium with an I/O error at that moment does. Tests see what
// callers are told then; without the setting the call costs a lookup of the
// environment.
class FolderSyncFaultPoint {
public:
    // Whether the folder sync that has just run is to count as failed.
    static bool Fails();
};

}  // namespace pnc::platform
