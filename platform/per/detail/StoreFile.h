#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ara::per::detail {

// The file that holds one storage, `<folder>/<name>`, and the lock that keeps
// a second process away from it (`<folder>/<name>.lock`, flock), which holds
// the holder's pid while it is held (HolderPid), so that a second process
// can name the first and a script can ask whether it lives. The content is
// only ever replaced whole and atomically, so after a crash or power loss the
// file holds either the old or the new content, never a mix.
class StoreFile {
public:
    // Takes the lock. Throws ExceptionStorageLocationNotFound when the folder
    // does not exist, ExceptionStorageInUse naming the holder when another
    // process holds the lock, ExceptionPhysicalStorageError when the lock
    // cannot be taken otherwise or its file not made.
    StoreFile(const std::string& folder, const std::string& name);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // The whole content, or nothing when there is no file yet. Throws
    // ExceptionPhysicalStorageError when it cannot be read or is larger than
    // `maxBytes`.
    std::optional<std::string> Read(std::size_t maxBytes) const;

    // Replaces the content: a temporary file (mode 0600) is written and
    // synced, renamed over the file, and the folder synced. Throws
    // ExceptionPhysicalStorageError, the old content still in place, when a
    // step up to the rename fails. Returns false when only the final folder
    // sync failed: the new content is in place but may not survive a power loss.
    bool Write(const std::string& content);

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_lock_fd = -1;
};

}  // namespace ara::per::detail
