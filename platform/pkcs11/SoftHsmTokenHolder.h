#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pnc::platform {

// What the pid file of a held token folder (SoftHsmTokenLock::kFile) says of
// its holder: the pid, which folder the holder locked, by device and inode,
// and the path it locked it at. The file travels with a copy of the folder:
// a copy put where a held folder was moved away from still names the process
// and the folder it holds, which a lock on the copy cannot know, and a copy
// elsewhere names a path that is not its own.
class SoftHsmTokenHolder {
public:
    // A folder as the file system knows it, whatever its path.
    struct Folder {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Folder& other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const Folder& other) const { return !(*this == other); }
    };

    SoftHsmTokenHolder(pid_t pid, std::optional<Folder> folder, std::string path);

    // What the file at `path` says: pid 0 for a missing, empty or garbled
    // file (a folder no one held, or one whose holder cleared it); no folder
    // for a file that names only a pid; no path for one that names none.
    static SoftHsmTokenHolder Read(const std::string& path);
    // The file's text: the pid on the first line, then "<device>:<inode>",
    // then the path, each line ended.
    std::string Text() const;

    // The pid when that process lives; 0 otherwise.
    pid_t LivingPid() const;
    // Where the holder has its folder open now, when that is not `folder`:
    // the path of the folder it holds (a copy was put in its place). Nothing
    // when the file names `folder` itself, no folder, no living process, or
    // one that has no such folder open (it ended and another process has its
    // pid, or it cannot be looked at).
    std::optional<std::string> HoldsOtherThan(const Folder& folder) const;
    // Whether a folder at `path` stands where the holder locked its folder:
    // also when the file names no path (an older holder's), whose every copy
    // counted as standing there.
    bool LockedAt(const std::string& path) const;

private:
    pid_t m_pid;
    std::optional<Folder> m_folder;
    std::string m_path;
};

}  // namespace pnc::platform
