#include "tools/pnc-provision/TokenFolderCopy.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "tools/pnc-provision/ProvisioningFolder.h"
#include "tools/pnc-provision/TokenFileReader.h"
#include "tools/pnc-provision/TokenFilesSnapshot.h"

namespace pnc::provisioning {
namespace {

namespace fs = std::filesystem;
using platform::SoftHsmTokenFolder;
using platform::SoftHsmTokenRecord;

// Between two readings of the token's files: far longer than SoftHSM2 takes
// from one write of a change to the next.
constexpr auto kBetweenReadings = std::chrono::milliseconds(25);
// Readings while the token keeps changing, some five seconds of changes.
constexpr int kMostReadings = 200;

// The token's files once two readings one after the other agree.
TokenFilesSnapshot SettledFiles(const std::string& token_directory) {
    TokenFilesSnapshot files = TokenFilesSnapshot::Take(token_directory);
    for (int reading = 1; reading < kMostReadings; ++reading) {
        std::this_thread::sleep_for(kBetweenReadings);
        TokenFilesSnapshot again = TokenFilesSnapshot::Take(token_directory);
        if (again == files) {
            return files;
        }
        files = std::move(again);
    }
    throw std::runtime_error("the token in " + token_directory + " kept changing while it was read; try again");
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The record is taken as it is: one that a login is rewriting is restored from its copy by the mending.
void CopyRecord(const fs::path& from, const fs::path& to) {
    for (const char* name : {SoftHsmTokenFolder::kRecord, SoftHsmTokenFolder::kCopy}) {
        if (const auto bytes = TokenFileReader::Read((from / name).string(), SoftHsmTokenRecord::kMostBytes)) {
            Write(to / name, *bytes);
        }
    }
}

void WriteTokenFolder(const TokenFilesSnapshot::TokenFolder& files, const fs::path& to) {
    fs::create_directory(to);
    if (files.generation) {
        Write(to / "generation", *files.generation);
    }
    for (const auto& [name, bytes] : files.objects) {
        if (SoftHsmTokenRecord(bytes).MadeObject()) {
            Write(to / name, bytes);
        }
    }
}

}  // namespace

TokenFolderCopy::TokenFolderCopy(const std::string& token_directory) {
    const fs::path tokens = fs::path(m_folder.Path()) / "tokens";
    fs::create_directory(tokens);
    const TokenFilesSnapshot settled = SettledFiles(token_directory);
    for (const auto& [name, files] : settled.TokenFolders()) {
        WriteTokenFolder(files, tokens / name);
        CopyRecord(fs::path(token_directory) / name, tokens / name);
        SoftHsmTokenFolder((tokens / name).string()).Mend(ara::log::CreateLogger("SHSM", "SoftHSM2 token files"));
    }
    Write(ConfigPath(), ProvisioningFolder::ConfigText(tokens.string()));
}

}  // namespace pnc::provisioning
