#pragma once

#include <mutex>
#include <set>
#include <string>

namespace pnc::platform {

// The token folders of SoftHSM2 when the PKCS#11 module is SoftHSM2 keeping
// its tokens in files (SoftHsmConfiguration); for any other module, or when
// the folders cannot be found, every call does nothing.
class SoftHsmTokenStore {
public:
    // Mends every token folder (SoftHsmTokenFolder) the first time in this
    // process that the module is about to be loaded for them: what a power
    // loss left is mended before anyone opens the token.
    static void BeforeFirstLoad(const std::string& module_path);
    // Mends every token folder now; no one may have the token open.
    static void Mend(const std::string& module_path);
    // Writes what SoftHSM2 has written to the disk of its token folders, for
    // the module of the settings: SoftHSM2 never syncs its files, so objects
    // that a change relies on are synced before the record that promises
    // them is stored and before that record goes. False, with a warning,
    // when the sync fails: what was written may not survive a power loss.
    static bool Sync();
    // The object files of the token folders now, for SyncMadeSince.
    static std::set<std::string> ObjectFiles();
    // Syncs each object file that is not among `before`, and its folder:
    // what a write made since (the copy of an object, before its original
    // goes) without the rest of the file system; the whole of it as Sync
    // does when no such file is found. False, with a warning, as Sync.
    static bool SyncMadeSince(const std::set<std::string>& before);

private:
    static void MendFolders(const std::string& directory);
    // The warning of a failed sync; false.
    static bool NotSynced(const std::string& directory, int error);

    static std::mutex s_mutex;
    static std::set<std::string> s_mended;
};

}  // namespace pnc::platform
