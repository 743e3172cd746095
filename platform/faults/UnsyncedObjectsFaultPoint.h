#pragma once

#include <string>

namespace pnc::platform {

// A test setting, PNC_TEST_LOSE_UNSYNCED_OBJECTS=1: when the process ends at
// a write (WriteFaultPoint), every token object file made since the last
// sync of the token's file system is emptied first, as a power loss leaves a
// file whose name reached the disk and whose content did not (delayed
// allocation). Tests see what the next start makes of the token then;
// without the setting the calls cost a lookup of the environment.
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class UnsyncedObjectsFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    // The token folders under `directory` have just been synced: the object
    // files there now are on the disk.
    static void Synced(const std::string& directory);
    // One object file has just been synced, with its folder.
    static void FileSynced(const std::string& file);
    // Empties the object files made since the last Synced; nothing before
    // the first.
    static void Lose();
#else
    static void Synced(const std::string& /*directory*/) {}
    static void FileSynced(const std::string& /*file*/) {}
#endif
};

}  // namespace pnc::platform
