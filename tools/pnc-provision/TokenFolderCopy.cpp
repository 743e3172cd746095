#include "tools/pnc-provision/TokenFolderCopy.h"

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmTokenFolder.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "platform/settings/RegularFile.h"
#include "tools/pnc-provision/ProvisioningFolder.h"

namespace pnc::provisioning {
namespace {

namespace fs = std::filesystem;
using platform::SoftHsmTokenFolder;

// An object holds a certificate or a key: a few KiB.
constexpr std::size_t kMostFileBytes = 1024 * 1024;
// SoftHSM2 empties an object file and then writes it: a read in between is
// tried again, for a while longer than a write takes.
constexpr int kObjectReads = 200;
constexpr auto kBetweenObjectReads = std::chrono::milliseconds(1);

std::string MakeTemporaryFolder() {
    std::string path = (fs::temp_directory_path() / "pnc-token-copy-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder for a copy of the token: " +
                                 std::string(std::strerror(errno)));
    }
    return path;
}

// The file's bytes; nothing once it is gone (an object removed meanwhile).
std::optional<std::string> Read(const fs::path& file) {
    platform::RegularFile read = platform::RegularFile::Read(file.string(), kMostFileBytes);
    if (read.GetOutcome() == platform::RegularFile::Outcome::kMissing) {
        return std::nullopt;
    }
    if (!read.IsRead()) {
        throw std::runtime_error(file.string() + " " + read.Problem());
    }
    return read.TakeText();
}

// An object file's bytes once they hold a whole object; nothing when it is
// gone or holds none however often it is read.
std::optional<std::string> ReadObject(const fs::path& file) {
    for (int read = 0; read < kObjectReads; ++read) {
        auto bytes = Read(file);
        if (!bytes || platform::SoftHsmTokenRecord(*bytes).HoldsAttributes()) {
            return bytes;
        }
        std::this_thread::sleep_for(kBetweenObjectReads);
    }
    return std::nullopt;
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The token's record (token.object) is taken as it is: a cut one is restored from its copy afterwards.
bool IsObject(const fs::path& file) {
    return file.extension() == ".object" && file.filename() != SoftHsmTokenFolder::kRecord;
}

void CopyTokenFolder(const fs::path& from, const fs::path& to) {
    fs::create_directory(to);
    std::error_code error;
    for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& file = entry->path();
        std::error_code gone;
        // Lock files are SoftHSM2's own, made anew where it needs them.
        if (!entry->is_regular_file(gone) || file.extension() == ".lock") {
            continue;
        }
        if (const auto bytes = IsObject(file) ? ReadObject(file) : Read(file)) {
            Write(to / file.filename(), *bytes);
        }
    }
    if (error) {
        throw std::runtime_error("cannot read the token folder " + from.string() + ": " + error.message());
    }
    SoftHsmTokenFolder(to.string()).Mend(ara::log::CreateLogger("SHSM", "SoftHSM2 token files"));
}

}  // namespace

TokenFolderCopy::TokenFolderCopy(const std::string& token_directory) : m_directory(MakeTemporaryFolder()) {
    try {
        const fs::path tokens = fs::path(m_directory) / "tokens";
        fs::create_directory(tokens);
        std::error_code error;
        for (fs::directory_iterator entry(token_directory, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code gone;
            if (entry->is_directory(gone)) {
                CopyTokenFolder(entry->path(), tokens / entry->path().filename());
            }
        }
        if (error) {
            throw std::runtime_error("cannot read the token folder " + token_directory + ": " + error.message());
        }
        Write(ConfigPath(), ProvisioningFolder::ConfigText(tokens.string()));
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(m_directory, ignored);
        throw;
    }
}

TokenFolderCopy::~TokenFolderCopy() {
    std::error_code ignored;
    fs::remove_all(m_directory, ignored);
}

}  // namespace pnc::provisioning
