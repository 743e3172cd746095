/*
 * Reads the generation and object files of each token folder into maps keyed by name, so that two
 * snapshots can be compared byte for byte. Take walks the token directory and hands each subfolder
 * to TakeTokenFolder, which reads the files through TokenFileReader. What disappears during the
 * walk is left out; other read errors throw.
 */
#include "tools/pnc-provision/TokenFilesSnapshot.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "tools/pnc-provision/TokenFileReader.h"

namespace pnc::provisioning {
namespace {

namespace fs = std::filesystem;

// An object holds a certificate or a key: a few KiB.
constexpr std::size_t kMostObjectBytes = 1024 * 1024;
// A limit, not a required length: a shorter or empty generation is taken as it is, a longer one
// makes the reader throw.
constexpr std::size_t kGenerationBytes = 8;
constexpr const char* kGeneration = "generation";

// The token's record (token.object) is no object: SoftHSM2 rewrites it at every login.
bool IsObject(const fs::path& file) {
    return file.extension() == ".object" && file.filename() != platform::SoftHsmTokenFolder::kRecord;
}

[[noreturn]] void Unreadable(const fs::path& folder, const std::error_code& error) {
    throw std::runtime_error("cannot read the token folder " + folder.string() + ": " + error.message());
}

// Nothing for a token folder removed meanwhile.
std::optional<TokenFilesSnapshot::TokenFolder> TakeTokenFolder(const fs::path& folder) {
    TokenFilesSnapshot::TokenFolder taken;
    taken.generation = TokenFileReader::Read((folder / kGeneration).string(), kGenerationBytes);
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Receives the error of the type check alone, so that an entry that vanished is skipped
        // and does not end the walk through `error`.
        std::error_code gone;
        if (!IsObject(entry->path()) || !entry->is_regular_file(gone)) {
            continue;
        }
        // One removed meanwhile is no object any more.
        if (auto bytes = TokenFileReader::Read(entry->path().string(), kMostObjectBytes)) {
            taken.objects.emplace(entry->path().filename().string(), std::move(*bytes));
        }
    }
    // A folder that is gone ends the loop at once with this error. It has to be tested before the
    // general case below, which throws.
    if (error == std::errc::no_such_file_or_directory) {
        return std::nullopt;
    }
    if (error) {
        Unreadable(folder, error);
    }
    return taken;
}

}  // namespace

TokenFilesSnapshot TokenFilesSnapshot::Take(const std::string& token_directory) {
    TokenFilesSnapshot snapshot;
    std::error_code error;
    for (fs::directory_iterator entry(token_directory, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code gone;
        if (!entry->is_directory(gone)) {
            continue;
        }
        if (auto folder = TakeTokenFolder(entry->path())) {
            snapshot.m_token_folders.emplace(entry->path().filename().string(), std::move(*folder));
        }
    }
    // Here a missing directory is an error too, unlike a token folder that vanishes: without it
    // there is nothing to take a snapshot of.
    if (error) {
        Unreadable(token_directory, error);
    }
    return snapshot;
}

}  // namespace pnc::provisioning
