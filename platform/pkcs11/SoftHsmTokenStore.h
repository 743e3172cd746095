#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pkcs11/SoftHsmTokenLock.h"

namespace pnc::platform {

// The token folders of SoftHSM2 when the PKCS#11 module is SoftHSM2 keeping
// its tokens in files (SoftHsmConfiguration); for any other module, or when
// the folders cannot be found, every call does nothing.
class SoftHsmTokenStore {
public:
    // Tries once to take the lock of the folder of the token folders
    // (SoftHsmTokenLock) for the module at `module_path` and, once it is
    // held, mends every token folder (SoftHsmTokenFolder): what a power loss
    // left is mended before this process loads the module, and never while
    // another process has the token open. Nothing when the module keeps no
    // token folder.
    static std::optional<SoftHsmTokenLock> LockAndMend(const std::string& module_path);
    // Mends every token folder under the lock `held`, which must be held; no
    // session of this process may be open on the token.
    static void Mend(const SoftHsmTokenLock& held);
    // Writes what SoftHSM2 has written to the disk of its token folders, for
    // the module of the settings: SoftHSM2 never syncs its files, so objects
    // that a change relies on are synced before the record that promises
    // them is stored and before that record goes. False, with a warning,
    // when the sync fails: what was written may not survive a power loss.
    static bool Sync();
    // The object files of the token folders at one moment, with the folder
    // that holds the token folders: nothing when the module keeps none.
    struct ObjectFileSnapshot {
        std::optional<std::string> directory;
        std::set<std::string> files;
    };
    static ObjectFileSnapshot ObjectFiles();
    // Syncs each object file that is not in `before`, and its folder: what a
    // write made since (the copy of an object, before its original goes)
    // without the rest of the file system; the whole of it as Sync does when
    // no such file is found. False, with a warning, as Sync, and when such a
    // file does not read back as a whole object.
    static bool SyncMadeSince(const ObjectFileSnapshot& before);
    // Whether each object file that is not in `before` reads back as a whole
    // object: SoftHSM2 does not see a write of a new object that the disk
    // lost (a full disk), and shows the object until it reads its files
    // again. False, with a warning, when one does not.
    static bool MadeSinceWhole(const ObjectFileSnapshot& before);

private:
    // The warning of a failed sync; false.
    static bool NotSynced(const std::string& directory, int error);
    // The object files under the snapshot's folder that it does not hold.
    static std::vector<std::string> MadeSince(const ObjectFileSnapshot& before);
    // Whether each file reads back as a whole object; a warning names the
    // first that does not.
    static bool Whole(const std::vector<std::string>& files);
};

}  // namespace pnc::platform
