/*
 * Clears away token folders that hold neither a complete record, nor a complete copy of one, nor
 * an object file. It first collects the matching folders, then deletes them, then syncs the parent
 * directory once. Each test leans towards keeping: one sign of content is enough to spare a
 * folder.
 */
#include "tools/pnc-provision/HalfMadeTokenFolders.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "platform/settings/RegularFile.h"
#include "tools/pnc-provision/ProvisionedFile.h"

namespace pnc::provisioning {

namespace {

using platform::SoftHsmTokenFolder;
using platform::SoftHsmTokenRecord;

// Absent, or read and no complete record. One that cannot be read is taken
// for a record: nothing is removed for its sake.
bool NoCompleteRecord(const std::filesystem::path& file) {
    const platform::RegularFile record = platform::RegularFile::Read(file.string(), SoftHsmTokenRecord::kMostBytes);
    return record.GetOutcome() == platform::RegularFile::Outcome::kMissing ||
           (record.IsRead() && !SoftHsmTokenRecord(record.Text()).Complete());
}

bool HoldsObjects(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The record has the same extension as the objects, so it is excluded by name; otherwise a
        // folder with just a cut record would count as holding an object.
        if (entry.path().extension() == ".object" && entry.path().filename() != SoftHsmTokenFolder::kRecord) {
            return true;
        }
    }
    return false;
}

bool HalfMade(const std::filesystem::path& folder) {
    return NoCompleteRecord(folder / SoftHsmTokenFolder::kRecord) &&
           NoCompleteRecord(folder / SoftHsmTokenFolder::kCopy) && !HoldsObjects(folder);
}

}  // namespace

std::vector<std::string> HalfMadeTokenFolders::Remove(const std::string& token_directory) {
    std::vector<std::string> removed;
    std::error_code error;
    // A token directory not made yet gives an empty result instead of an exception.
    if (!std::filesystem::is_directory(token_directory, error)) {
        return removed;
    }
    for (const auto& entry : std::filesystem::directory_iterator(token_directory)) {
        if (entry.is_directory() && HalfMade(entry.path())) {
            removed.push_back(entry.path().string());
        }
    }
    // Deletion waits until the walk is over, since it is unspecified whether an open directory
    // iterator notices entries removed under it. The first failure ends the loop, and folders
    // removed before it stay removed.
    for (const auto& folder : removed) {
        std::filesystem::remove_all(folder, error);
        if (error) {
            throw std::runtime_error("cannot remove the half-made token folder " + folder + ": " + error.message());
        }
    }
    if (!removed.empty()) {
        ProvisionedFile::SyncFolder(token_directory);
    }
    return removed;
}

}  // namespace pnc::provisioning
