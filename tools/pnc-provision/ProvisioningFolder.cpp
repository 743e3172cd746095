#include "tools/pnc-provision/ProvisioningFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <botan/hex.h>
#include <botan/system_rng.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace pnc::provisioning {

namespace {

constexpr std::size_t kPinLength = 8;
constexpr std::size_t kRestSecretBytes = 32;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(error));
}

// Creates the file exclusively, so an existing one is never replaced.
void CreateFile(const std::string& path, const uint8_t* content, std::size_t size, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        Fail("write", path, errno);
    }
    const bool written = ::write(fd, content, size) == static_cast<ssize_t>(size);
    const int write_error = errno;
    if (::fsync(fd) != 0 || ::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        Fail("write", path, written ? errno : write_error);
    }
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

ProvisioningFolder::ProvisioningFolder(std::string directory) : m_directory(std::move(directory)) {}

bool ProvisioningFolder::EnsureDirectory() const {
    std::error_code error;
    const bool created = std::filesystem::create_directories(m_directory, error);
    if (error) {
        Fail("create", m_directory, error.value());
    }
    if (::access(m_directory.c_str(), W_OK | X_OK) != 0) {
        Fail("write", m_directory, errno);
    }
    return created;
}

bool ProvisioningFolder::EnsureConfig() const {
    if (Exists(ConfigPath())) {
        return false;
    }
    if (::mkdir(TokenDirectory().c_str(), 0700) != 0 && errno != EEXIST) {
        Fail("create", TokenDirectory(), errno);
    }
    // SoftHSM2 takes a relative folder from the working folder of whoever reads the file.
    const std::string tokens = std::filesystem::absolute(TokenDirectory()).lexically_normal().string();
    const std::string config = "directories.tokendir = " + tokens +
                               "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n";
    CreateFile(ConfigPath(), reinterpret_cast<const uint8_t*>(config.data()), config.size(), 0644);
    return true;
}

bool ProvisioningFolder::EnsurePin() const {
    if (Exists(PinPath())) {
        ReadPin();
        return false;
    }
    // A new PIN would not open a token that is kept.
    std::error_code error;
    if (std::filesystem::is_directory(TokenDirectory(), error) &&
        !std::filesystem::is_empty(TokenDirectory(), error)) {
        throw std::runtime_error(PinPath() + " is missing, but the token in " + TokenDirectory() +
                                 " is there: its PIN is lost; remove " + TokenDirectory() + " to make a new token");
    }
    const auto pin = RandomDigits();
    CreateFile(PinPath(), pin.data(), pin.size(), 0600);
    return true;
}

bool ProvisioningFolder::EnsureRestSecret() const {
    if (Exists(RestSecretPath())) {
        return false;
    }
    Botan::System_RNG rng;
    const std::string secret = Botan::hex_encode(rng.random_vec(kRestSecretBytes), false);
    CreateFile(RestSecretPath(), reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), 0600);
    return true;
}

Botan::secure_vector<uint8_t> ProvisioningFolder::ReadPin() const {
    const int fd = ::open(PinPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("read", PinPath(), errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw std::runtime_error("PIN file " + PinPath() + " is accessible to group or others (needs mode 0600)");
    }
    Botan::secure_vector<uint8_t> pin(64);
    const ssize_t size = ::read(fd, pin.data(), pin.size());
    ::close(fd);
    if (size < 0) {
        Fail("read", PinPath(), errno);
    }
    pin.resize(static_cast<std::size_t>(size));
    while (!pin.empty() && (pin.back() == '\n' || pin.back() == '\r')) {
        pin.pop_back();
    }
    return pin;
}

Botan::secure_vector<uint8_t> ProvisioningFolder::RandomDigits() {
    Botan::secure_vector<uint8_t> digits;
    Botan::System_RNG rng;
    while (digits.size() < kPinLength) {
        const uint8_t octet = rng.next_byte();
        // Values from 250 up would make the low digits likelier.
        if (octet < 250) {
            digits.push_back(static_cast<uint8_t>('0' + octet % 10));
        }
    }
    return digits;
}

}  // namespace pnc::provisioning
