#pragma once

#include <sys/types.h>

#include <string>

namespace pnc::platform {

// A file that is only ever replaced whole and atomically, so that after a
// crash or a power loss it holds either the old or the new content, never a
// mix and never nothing: the content goes to `<path>.tmp`, is synced, and is
// renamed over the file, and then the folder is synced.
class DurableFile {
public:
    // What follows the path in the name of its temporary file.
    static constexpr const char* kTemporarySuffix = ".tmp";

    // Throws std::runtime_error naming the path and the reason, the old content
    // still in place, when a step up to the rename fails. Returns false when
    // only the final folder sync failed: the new content is in place but may
    // not survive a power loss.
    static bool Replace(const std::string& path, const std::string& content, mode_t mode);
    // Removes the file, if there, and syncs its folder. Throws
    // std::runtime_error when the file stays; false when the folder sync failed.
    static bool Remove(const std::string& path);
    // Writes the folder's entries (files created, renamed or removed in it) to the disk.
    static bool SyncFolder(const std::string& folder);
};

}  // namespace pnc::platform
