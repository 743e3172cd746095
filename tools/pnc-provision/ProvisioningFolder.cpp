/*
 * Creates, checks and completes the files of a token folder. Each Ensure method reads what is
 * there through Content, keeps it when it is whole, and otherwise writes it through Written, which
 * tells a first creation from a repair. The only state is the folder's path, and each call reads
 * the files again, so the result follows the disk and not earlier calls. The folder has to exist
 * before the Ensure calls write into it. RefuseCopy only objects to a softhsm2.conf that is
 * already whole, so a folder without one passes.
 */
#include "tools/pnc-provision/ProvisioningFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <botan/hex.h>
#include <botan/system_rng.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/settings/DurableFile.h"
#include "platform/settings/RegularFile.h"
#include "tools/pnc-provision/ProvisionedFile.h"

namespace pnc::provisioning {

namespace {

constexpr std::size_t kPinLength = 8;
// Counted before hex encoding: 32 bytes become 64 characters in the file.
constexpr std::size_t kRestSecretBytes = 32;
// ConfigText writes this key and WholeConfig looks for it, so a configuration written here is
// recognised as whole on the next run.
constexpr const char* kTokenDirectoryKey = "directories.tokendir";
// What a data folder of pnc-app holds, as scripts/run lays it out: its key-value store and its token folder.
constexpr const char* kDataFolderStore = "Key_Value_Port.json";
constexpr const char* kDataFolderToken = "token";

// Takes the error number by value, so the caller's errno is captured before the message strings
// are put together.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(error));
}

// Far more than any file of the folder holds.
constexpr std::size_t kMostFileBytes = 64 * 1024;

// The content of a file, or nothing when there is none.
std::optional<std::string> Content(const std::string& path) {
    // Only a missing file comes back as nothing. Other failures to read throw, so that a caller
    // does not take a file it could not read for an absent one and write a new one in its place.
    platform::RegularFile file = platform::RegularFile::Read(path, kMostFileBytes);
    if (file.GetOutcome() == platform::RegularFile::Outcome::kMissing) {
        return std::nullopt;
    }
    if (!file.IsRead()) {
        throw std::runtime_error(path + " " + file.Problem());
    }
    return file.TakeText();
}

// A file of nothing but line ends comes out empty, so the Ensure methods treat a PIN file holding
// just "\n" like an empty one.
std::string WithoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Whole when every line is ended and one names the token folder: a cut one
// could name a folder cut short too.
bool WholeConfig(const std::string& content) {
    // A write cut within its last line leaves no line end, such as "directories.tokendir =
    // /srv/to", and that shortened path must not be taken for the real one.
    if (content.empty() || content.back() != '\n') {
        return false;
    }
    std::size_t line = 0;
    while (line < content.size()) {
        // Always finds a line end, because the content was checked to finish with one; the next
        // start, end + 1, therefore moves forward until it reaches the size.
        const std::size_t end = content.find('\n', line);
        const std::string text = content.substr(line, end - line);
        const std::size_t equals = text.find('=');
        // The key must stand at the very start of the line and something other than spaces must
        // follow the equals sign: "directories.tokendir = " alone does not count.
        if (text.rfind(kTokenDirectoryKey, 0) == 0 && equals != std::string::npos &&
            text.find_first_not_of(' ', equals + 1) != std::string::npos) {
            return true;
        }
        line = end + 1;
    }
    return false;
}

// An empty file counts as having been there, so filling it is reported as mended and not as
// created.
ProvisioningFolder::Outcome Written(const std::optional<std::string>& before, const std::string& path,
                                    const std::string& content, mode_t mode) {
    ProvisionedFile::Write(path, content, mode);
    return before ? ProvisioningFolder::Outcome::mended : ProvisioningFolder::Outcome::created;
}

// Refuses a file that group or others may access.
Botan::secure_vector<uint8_t> ReadSecret(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("read", path, errno);
    }
    // The mode is taken from the open descriptor and not from the path, so it belongs to the very
    // file that is read below, even if the path is pointed elsewhere in between.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw std::runtime_error("PIN file " + path + " is accessible to group or others (needs mode 0600)");
    }
    // One read takes at most 64 bytes, into memory that Botan clears when it is released.
    Botan::secure_vector<uint8_t> pin(64);
    const ssize_t size = ::read(fd, pin.data(), pin.size());
    ::close(fd);
    if (size < 0) {
        Fail("read", path, errno);
    }
    // Cut to the bytes read before line ends are dropped: "12345678" and a line end are 9 bytes
    // and leave a PIN of 8.
    pin.resize(static_cast<std::size_t>(size));
    while (!pin.empty() && (pin.back() == '\n' || pin.back() == '\r')) {
        pin.pop_back();
    }
    return pin;
}

// Whether a token folder lies in `tokens`; the lock file of the process
// that holds them (SoftHsmTokenLock) is no token.
bool HoldsTokenFolder(const std::string& tokens) {
    // A tokens folder that does not exist yet sets the error and ends the loop at once, which
    // gives false: no token to protect.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(tokens, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error)) {
            return true;
        }
    }
    return false;
}

// Whether both name one folder once links and dots are resolved.
bool SameFolder(const std::string& one, const std::string& other) {
    // The weak form also resolves paths whose last parts do not exist, so the comparison works
    // before tokens/ is made. A path that cannot be resolved counts as a different folder.
    std::error_code one_error;
    std::error_code other_error;
    const auto one_path = std::filesystem::weakly_canonical(one, one_error);
    const auto other_path = std::filesystem::weakly_canonical(other, other_error);
    return !one_error && !other_error && one_path == other_path;
}

}  // namespace

ProvisioningFolder::ProvisioningFolder(std::string directory) : m_directory(std::move(directory)) {
    // "var/" names the folder "var": its files are var/pin, never var//pin.
    while (m_directory.size() > 1 && m_directory.back() == '/') {
        // A lone "/" stays, because the loop stops at one character.
        m_directory.pop_back();
    }
}

bool ProvisioningFolder::EnsureDirectory() const {
    std::error_code error;
    const bool created = std::filesystem::create_directories(m_directory, error);
    if (error) {
        Fail("create", m_directory, error.value());
    }
    // A folder that was there before may belong to someone else. Making files in it takes both
    // write and search permission, so this fails here and not halfway through the files.
    if (::access(m_directory.c_str(), W_OK | X_OK) != 0) {
        Fail("write", m_directory, errno);
    }
    if (created) {
        // The path is made absolute first because a plain "var" has no parent part: from /work it
        // becomes /work/var, whose parent is /work.
        ProvisionedFile::SyncFolder(std::filesystem::absolute(m_directory).lexically_normal().parent_path().string());
    }
    return created;
}

// The paths are gathered first and removed afterwards, since removing entries during a directory
// walk leaves it open what the walk still sees. A pki/ that does not exist yet is passed over.
std::vector<std::string> ProvisioningFolder::RemoveUnfinishedWrites() const {
    const std::string suffix = platform::DurableFile::kTemporarySuffix;
    std::vector<std::string> unfinished;
    for (const std::string& folder : {m_directory, PkiDirectory()}) {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                unfinished.push_back(entry->path().string());
            }
        }
    }
    for (const auto& path : unfinished) {
        ProvisionedFile::Remove(path);
    }
    return unfinished;
}

void ProvisioningFolder::RefuseDataFolder() const {
    // The second folder object below serves only to build the path of token/softhsm2.conf;
    // constructing it touches nothing on disk.
    const std::string token = m_directory + "/" + kDataFolderToken;
    std::error_code error;
    if (std::filesystem::exists(m_directory + "/" + kDataFolderStore, error) ||
        std::filesystem::exists(ProvisioningFolder(token).ConfigPath(), error)) {
        throw std::runtime_error(m_directory + " is a pnc-app data folder (it holds " + kDataFolderStore + " or " +
                                 kDataFolderToken + "/softhsm2.conf), not a token folder: its token folder is " +
                                 token);
    }
}

ProvisioningFolder::Outcome ProvisioningFolder::EnsureConfig() const {
    const auto before = Content(ConfigPath());
    // Whole is enough to be kept, whichever token folder it names; telling a folder's own
    // configuration from a copied one is left to RefuseCopy.
    if (before && WholeConfig(*before)) {
        return Outcome::kept;
    }
    // SoftHSM2 takes a relative folder from the working folder of whoever reads the file.
    const std::string tokens = std::filesystem::absolute(TokenDirectory()).lexically_normal().string();
    return Written(before, ConfigPath(), ConfigText(tokens), 0644);
}

void ProvisioningFolder::RefuseCopy() const {
    const auto before = Content(ConfigPath());
    // An absent or cut configuration names no folder that could be relied on, and EnsureConfig
    // writes it anew with this folder's own path.
    if (!before || !WholeConfig(*before)) {
        return;
    }
    const auto named = platform::SoftHsmConfiguration::TokenDirectoryIn(ConfigPath());
    // Compared after links are resolved, so a folder reached through a symbolic link is not
    // mistaken for a copy.
    if (named && SameFolder(*named, TokenDirectory())) {
        return;
    }
    throw std::runtime_error(m_directory + " is a copy of another token folder: its softhsm2.conf names the token "
                             "folder " + named.value_or("(none)") + ", not its own " + TokenDirectory() +
                             "; to give it a token of its own, remove " + ConfigPath() +
                             " and run pnc-provision again (the new one names " + TokenDirectory() +
                             "): that token is a copy, with the same keys and credentials, and " + RestSecretPath() +
                             " the same secret; a pnc-app on it beside the original's also needs a PNC_ETC_DIR of its "
                             "own whose pnc_zorn_conf.json and cdn_conf.json name other ports");
}

// The last line must keep its line end, or WholeConfig would take the file for a cut one and each
// run would write it again.
std::string ProvisioningFolder::ConfigText(const std::string& token_directory) {
    return std::string(kTokenDirectoryKey) + " = " + token_directory +
           "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n";
}

ProvisioningFolder::Outcome ProvisioningFolder::EnsurePin() const {
    const auto before = Content(PinPath());
    if (before && !WithoutTrailingLineEnds(*before).empty()) {
        // Called for its check alone: it throws when group or others may access the file, so a PIN
        // is not kept with too wide a mode.
        ReadPin();
        return Outcome::kept;
    }
    // A new PIN would not open a token that is kept.
    if (HoldsTokenFolder(TokenDirectory())) {
        throw std::runtime_error(PinPath() + (before ? " is empty" : " is missing") + ", but the token in " +
                                 TokenDirectory() + " is there: its PIN is lost; remove " + TokenDirectory() +
                                 " to make a new token");
    }
    const auto pin = RandomDigits();
    return Written(before, PinPath(), std::string(pin.begin(), pin.end()), 0600);
}

ProvisioningFolder::Outcome ProvisioningFolder::EnsureRestSecret() const {
    const auto before = Content(RestSecretPath());
    if (before && !WithoutTrailingLineEnds(*before).empty()) {
        return Outcome::kept;
    }
    Botan::System_RNG rng;
    // Written as 64 lower-case hex characters without a line end.
    return Written(before, RestSecretPath(), Botan::hex_encode(rng.random_vec(kRestSecretBytes), false), 0600);
}

Botan::secure_vector<uint8_t> ProvisioningFolder::ReadPin() const { return ReadSecret(PinPath()); }

Botan::secure_vector<uint8_t> ProvisioningFolder::ReadSoPin() const { return ReadSecret(SoPinPath()); }

Botan::secure_vector<uint8_t> ProvisioningFolder::RandomDigits() {
    Botan::secure_vector<uint8_t> digits;
    Botan::System_RNG rng;
    while (digits.size() < kPinLength) {
        const uint8_t octet = rng.next_byte();
        // Values from 250 up would make the low digits likelier.
        if (octet < 250) {
            // Each digit comes from exactly 25 of the 250 accepted octets; 137 gives '7'. Octets
            // 250 to 255 are drawn again, as they would add a 26th octet to the digits 0 to 5.
            digits.push_back(static_cast<uint8_t>('0' + octet % 10));
        }
    }
    return digits;
}

}  // namespace pnc::provisioning
