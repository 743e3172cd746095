#pragma once

#include <sys/types.h>

#include <string>

namespace pnc::provisioning {

// A file or folder of the token folder that pnc-provision makes: written to a
// temporary name, synced and renamed, its folder synced (DurableFile), so that
// a kill or a power loss leaves it whole or absent, never empty or cut. Each
// write and removal is a write step of the test setting PNC_TEST_EXIT_AFTER_WRITE
// (WriteFaultPoint). Throws std::runtime_error naming the path and the reason.
class ProvisionedFile {
public:
    static void Write(const std::string& path, const std::string& content, mode_t mode);
    static void Remove(const std::string& path);
    // Makes the folder (mode 0700) where absent, its entry synced; true when it did.
    static bool MakeFolder(const std::string& path);
    // Syncs the entries of a folder made or changed by other means.
    static void SyncFolder(const std::string& path);
};

}  // namespace pnc::provisioning
