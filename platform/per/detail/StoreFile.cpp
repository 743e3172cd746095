/*
 * Gives one process at a time access to a storage file. The constructor takes an exclusive lock on
 * a companion ".lock" file and the object holds it until destroyed, so Read and Write need no
 * locking between processes. Failures from the file helpers are turned into the storage's own
 * exceptions.
 */
#include "platform/per/detail/StoreFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/faults/FolderSyncFaultPoint.h"
#include "platform/faults/StoreSyncDelayFaultPoint.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/ExceptionStorageInUse.h"
#include "platform/per/ExceptionStorageLocationNotFound.h"
#include "platform/settings/DurableFile.h"
#include "platform/settings/HolderPid.h"
#include "platform/settings/RegularFile.h"

namespace ara::per::detail {

using pnc::platform::HolderPid;

namespace {

// Reads errno, so it must be called right after the failed system call.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

StoreFile::StoreFile(const std::string& folder, const std::string& name) : m_path(folder + "/" + name) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw ExceptionStorageLocationNotFound("no storage folder " + folder);
    }
    // The lock has its own file because Write replaces the storage file, and a lock on that would
    // stay with the old one.
    const std::string lockPath = m_path + ".lock";
    m_lock_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock_fd < 0) {
        throw ExceptionPhysicalStorageError(Reason("cannot open the lock", lockPath));
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. A second
    // StoreFile for the same path in this process is refused as well, since flock belongs to the
    // open file.
    if (::flock(m_lock_fd, LOCK_EX | LOCK_NB) != 0) {
        // Both values are taken before close, which may overwrite errno. The descriptor is closed
        // by hand because the destructor does not run when a constructor throws.
        const bool inUse = errno == EWOULDBLOCK;
        const std::string reason = Reason("cannot lock", lockPath);
        ::close(m_lock_fd);
        if (inUse) {
            throw ExceptionStorageInUse("the storage " + m_path + " is in use by " +
                                        HolderPid::Name(HolderPid::Living(lockPath)));
        }
        throw ExceptionPhysicalStorageError(reason);
    }
    HolderPid::Claim(m_lock_fd);
}

StoreFile::~StoreFile() {
    // Release comes before close, while the lock is still held; closing gives it up.
    HolderPid::Release(m_lock_fd);
    ::close(m_lock_fd);
}

std::optional<std::string> StoreFile::Read(std::size_t maxBytes) const {
    const pnc::platform::RegularFile file = pnc::platform::RegularFile::Read(m_path, maxBytes);
    switch (file.GetOutcome()) {
        case pnc::platform::RegularFile::Outcome::kRead:
            return file.Text();
        case pnc::platform::RegularFile::Outcome::kMissing:
            // A missing file is no failure: it tells the storage to start empty.
            return std::nullopt;
        case pnc::platform::RegularFile::Outcome::kUnreadable:
            throw ExceptionPhysicalStorageError("cannot read " + m_path + ": " + std::strerror(file.Error()));
        case pnc::platform::RegularFile::Outcome::kNotRegular:
        case pnc::platform::RegularFile::Outcome::kTooLarge:
            break;
    }
    throw ExceptionPhysicalStorageError(m_path + " is not a storage file (too large or not a file); left untouched");
}

bool StoreFile::Write(const std::string& content) {
    bool synced = false;
    try {
        synced = pnc::platform::DurableFile::Replace(m_path, content, 0600);
        pnc::platform::StoreSyncDelayFaultPoint::Wait();
    } catch (const std::runtime_error& e) {
        throw ExceptionPhysicalStorageError(e.what());
    }
    // False means the content was replaced but its folder sync failed, or the fault point pretends
    // so.
    return synced && !pnc::platform::FolderSyncFaultPoint::Fails();
}

}  // namespace ara::per::detail
