/*
 * Repairs SoftHSM2's token folders under a held lock, and later forces what SoftHSM2 wrote there
 * onto the disk and checks that it reads back. The folder is looked up anew through
 * SoftHsmConfiguration on entry, and finding none counts as success. To sync only a change's new
 * files, a caller takes a snapshot with ObjectFiles before the change and hands it back
 * afterwards; the difference in file names decides what is synced and read. Failures end in a
 * warning and false, not in an exception raised here.
 */
#include "platform/pkcs11/SoftHsmTokenStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/faults/TokenSyncFaultPoint.h"
#include "platform/faults/UnsyncedObjectsFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/log/RepeatedTry.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "platform/settings/FilesUnder.h"
#include "platform/settings/RegularFile.h"
#include "platform/settings/Settings.h"

namespace pnc::platform {
namespace {

ara::log::Logger& TokenFilesLogger() { return ara::log::CreateLogger("SHSM", "SoftHSM2 token files"); }

// A medium that keeps failing fails each try of a standing change again,
// which says once why.
ara::log::RepeatedTry::Lines TokenFilesLines() { return ara::log::RepeatedTry::Lines(TokenFilesLogger()); }

// An object file's bytes; empty when it cannot be read. An object file is a
// few kilobytes; anything this large is none.
std::string ReadObjectFile(const std::string& path) {
    // Only the check in Whole uses this limit: a larger file comes back as empty text, which
    // parses as no record and so counts as not whole.
    constexpr std::size_t kMostObjectBytes = 1024 * 1024;
    const RegularFile file = RegularFile::Read(path, kMostObjectBytes);
    return file.GetOutcome() == RegularFile::Outcome::kRead ? file.Text() : std::string();
}

// 0 once the file or folder is on the disk, else why not.
int SyncError(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    // errno is kept before close, which may overwrite it.
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

}  // namespace

std::optional<SoftHsmTokenLock> SoftHsmTokenStore::LockAndMend(const std::string& module_path) {
    const auto directory = SoftHsmConfiguration::TokenDirectory(module_path);
    if (!directory) {
        return std::nullopt;
    }
    SoftHsmTokenLock lock(*directory);
    if (lock.Held()) {
        Mend(lock);
    }
    // A lock that is not held is returned too, so that the caller can ask it for InUseText or
    // Problem; only a missing token folder gives nothing.
    return lock;
}

void SoftHsmTokenStore::Mend(const SoftHsmTokenLock& held) {
    if (!held.Held()) {
        return;
    }
    std::error_code error;
    // The error_code forms do not throw: a folder that cannot be listed ends the loop at once.
    for (std::filesystem::directory_iterator entry(held.Folder(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error)) {
            SoftHsmTokenFolder(entry->path().string()).Mend(TokenFilesLogger());
        }
    }
}

bool SoftHsmTokenStore::Sync() {
    const auto directory = SoftHsmConfiguration::TokenDirectory(Settings::Pkcs11Module());
    if (!directory) {
        return true;
    }
    const int folder = ::open(directory->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole file system that holds the folder, so one descriptor covers every
    // token below it.
    int error = folder >= 0 && ::syncfs(folder) == 0 ? 0 : errno;
    if (folder >= 0) {
        ::close(folder);
    }
    if (error == 0 && TokenSyncFaultPoint::Fails()) {
        error = EIO;
    }
    if (error != 0) {
        return NotSynced(*directory, error);
    }
    UnsyncedObjectsFaultPoint::Synced(*directory);
    return true;
}

SoftHsmTokenStore::ObjectFileSnapshot SoftHsmTokenStore::ObjectFiles() {
    ObjectFileSnapshot snapshot{SoftHsmConfiguration::TokenDirectory(Settings::Pkcs11Module()), {}};
    if (snapshot.directory) {
        snapshot.files = FilesUnder(*snapshot.directory, ".object");
    }
    return snapshot;
}

bool SoftHsmTokenStore::SyncMadeSince(const ObjectFileSnapshot& before) {
    if (!before.directory) {
        return true;
    }
    const std::string& directory = *before.directory;
    const std::vector<std::string> made = MadeSince(before);
    if (made.empty()) {
        // No new name does not mean nothing was written: a file rewritten under its old name is
        // missed by the comparison, so everything is synced.
        return Sync();
    }
    int error = 0;
    for (const auto& file : made) {
        // The parent folder is synced after the file because a new file's directory entry is not
        // made durable by syncing the file alone.
        for (const auto& path : {file, std::filesystem::path(file).parent_path().string()}) {
            // The first error is kept, and no further path is synced after it.
            error = error != 0 ? error : SyncError(path);
        }
    }
    if (error == 0 && TokenSyncFaultPoint::Fails()) {
        error = EIO;
    }
    if (error != 0) {
        return NotSynced(directory, error);
    }
    // SoftHSM2 does not see a write that the disk refused: what it made must
    // be read back whole.
    if (!Whole(made)) {
        return false;
    }
    for (const auto& file : made) {
        UnsyncedObjectsFaultPoint::FileSynced(file);
    }
    return true;
}

bool SoftHsmTokenStore::MadeSinceWhole(const ObjectFileSnapshot& before) {
    return !before.directory || Whole(MadeSince(before));
}

// Callers must have checked that the snapshot has a directory, as it is dereferenced here.
std::vector<std::string> SoftHsmTokenStore::MadeSince(const ObjectFileSnapshot& before) {
    std::vector<std::string> made;
    for (const auto& file : FilesUnder(*before.directory, ".object")) {
        if (before.files.count(file) == 0) {
            made.push_back(file);
        }
    }
    return made;
}

bool SoftHsmTokenStore::Whole(const std::vector<std::string>& files) {
    for (const auto& file : files) {
        // A file with just the eight-byte generation number parses, but holds no attribute and so
        // fails here.
        if (!SoftHsmTokenRecord(ReadObjectFile(file)).HoldsAttributes()) {
            TokenFilesLines().LogWarn() << "SoftHSM2 object file " << file << " is not whole on the disk";
            return false;
        }
    }
    return true;
}

bool SoftHsmTokenStore::NotSynced(const std::string& directory, int error) {
    TokenFilesLines().LogWarn() << "SoftHSM2 token folder " << directory << " cannot be synced: " << std::strerror(error);
    return false;
}

}  // namespace pnc::platform
