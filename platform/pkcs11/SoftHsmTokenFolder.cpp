/*
 * Repairs a SoftHSM2 token folder after writes that did not finish. Mend first compares the
 * token's record with its copy and refreshes or restores one from the other, then deletes empty
 * object files. Both steps work on the files directly and log a warning when they restore or
 * remove something.
 */
#include "platform/pkcs11/SoftHsmTokenFolder.h"

#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/per/detail/StoreFile.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"

namespace pnc::platform {
namespace {

constexpr const char* kObjectSuffix = ".object";

}  // namespace

SoftHsmTokenFolder::SoftHsmTokenFolder(std::string path) : m_path(std::move(path)) {}

// Exceptions end here as a warning, so a damaged folder does not stop the caller. If MendRecord
// throws, RemoveEmptyObjects is skipped.
void SoftHsmTokenFolder::Mend(ara::log::Logger& logger) const {
    try {
        MendRecord(logger);
        RemoveEmptyObjects(logger);
    } catch (const std::exception& e) {
        logger.LogWarn() << "SoftHSM2 token folder " << m_path << " cannot be checked: " << e.what();
    }
}

void SoftHsmTokenFolder::MendRecord(ara::log::Logger& logger) const {
    if (!std::filesystem::exists(std::filesystem::path(m_path) / kRecord)) {
        return;
    }
    ara::per::detail::StoreFile record_file(m_path, kRecord);
    ara::per::detail::StoreFile copy_file(m_path, kCopy);
    const auto bytes = record_file.Read(SoftHsmTokenRecord::kMostBytes);
    const auto copy_bytes = copy_file.Read(SoftHsmTokenRecord::kMostBytes);
    if (!bytes) {
        return;
    }
    // A write whose folder sync fails may be undone by a power loss: the old
    // copy is complete too, and a record lost again is restored again.
    const SoftHsmTokenRecord record(*bytes);
    // A copy that cannot be read is treated as empty text.
    const SoftHsmTokenRecord copy(copy_bytes.value_or(""));
    if (record.Complete(copy)) {
        // The copy is rewritten only when its attributes differ from the record's, which spares a
        // write when nothing changed.
        if (!record.SameAttributes(copy)) {
            copy_file.Write(*bytes);
        }
        return;
    }
    const std::string state = bytes->empty() ? "empty" : "incomplete";
    // Without a complete copy the record is left as it is, since overwriting it would gain
    // nothing.
    if (!copy.Complete()) {
        logger.LogWarn() << "SoftHSM2 token folder " << m_path << ": the token's record " << kRecord << " is "
                         << state << " and has no complete copy to restore it from";
        return;
    }
    record_file.Write(*copy_bytes);
    logger.LogWarn() << "SoftHSM2 token folder " << m_path << ": the token's record " << kRecord << " was " << state
                     << "; restored from " << kCopy;
}

void SoftHsmTokenFolder::RemoveEmptyObjects(ara::log::Logger& logger) const {
    // Paths are collected first and removed afterwards, because it is unspecified whether a
    // running directory_iterator notices deletions.
    std::vector<std::filesystem::path> empty;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        const auto& file = entry.path();
        // The record is left out even when empty: MendRecord deals with it, and deleting it would
        // make the next run return early instead of restoring it.
        if (file.extension() == kObjectSuffix && file.filename() != kRecord && entry.is_regular_file() &&
            entry.file_size() == 0) {
            empty.push_back(file);
        }
    }
    // Not synced: one that a power loss brings back goes at the next start.
    for (auto& file : empty) {
        std::filesystem::remove(file);
        // replace_extension changes the path in place, so the object has to be removed first:
        // x.object, then x.lock. A lock file that does not exist is no error for remove.
        std::filesystem::remove(file.replace_extension(".lock"));
    }
    if (!empty.empty()) {
        logger.LogWarn() << "SoftHSM2 token folder " << m_path << ": " << empty.size()
                         << " empty object file(s) removed, left by writes that did not finish";
    }
}

}  // namespace pnc::platform
