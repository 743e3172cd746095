#include "platform/pkcs11/SoftHsmTokenHolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/settings/HolderPid.h"

namespace pnc::platform {
namespace {

// A pid and a device and inode in decimal, and a path, each with its line end.
constexpr std::size_t kMostTextBytes = 80 + PATH_MAX;

// The decimal number at `text` ended by `end_mark`, `text` moved past the
// mark; nothing when there is none or it ends otherwise.
std::optional<unsigned long long> Number(const char*& text, char end_mark) {
    if (*text < '0' || *text > '9') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != end_mark) {
        return std::nullopt;
    }
    text = end + 1;
    return value;
}

}  // namespace

SoftHsmTokenHolder::SoftHsmTokenHolder(pid_t pid, std::optional<Folder> folder, std::string path)
    : m_pid(pid), m_folder(std::move(folder)), m_path(std::move(path)) {}

SoftHsmTokenHolder SoftHsmTokenHolder::Read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return SoftHsmTokenHolder(0, std::nullopt, "");
    }
    char text[kMostTextBytes + 1] = {};
    const ssize_t size = ::pread(fd, text, kMostTextBytes, 0);
    ::close(fd);
    // A pid alone may come without its line end; a path only with its own, or it may be cut.
    const bool ended = size > 0 && text[size - 1] == '\n';
    if (size > 0 && !ended) {
        text[size] = '\n';
    }
    const char* at = text;
    const auto pid = Number(at, '\n');
    if (!pid || *pid == 0 || *pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) {
        return SoftHsmTokenHolder(0, std::nullopt, "");
    }
    std::optional<Folder> folder;
    const auto device = Number(at, ':');
    const auto inode = device ? Number(at, '\n') : std::nullopt;
    std::string locked_at;
    if (device && inode) {
        folder = Folder{static_cast<dev_t>(*device), static_cast<ino_t>(*inode)};
        if (*at == '/' && ended) {
            locked_at.assign(at, static_cast<const char*>(text + size - 1));
        }
    }
    return SoftHsmTokenHolder(static_cast<pid_t>(*pid), folder, locked_at);
}

std::string SoftHsmTokenHolder::Text() const {
    std::string text = std::to_string(m_pid) + "\n";
    if (m_folder) {
        text += std::to_string(m_folder->device) + ":" + std::to_string(m_folder->inode) + "\n";
        if (!m_path.empty()) {
            text += m_path + "\n";
        }
    }
    return text;
}

pid_t SoftHsmTokenHolder::LivingPid() const {
    return m_pid > 0 && HolderPid::Lives(m_pid) ? m_pid : 0;
}

std::optional<std::string> SoftHsmTokenHolder::HoldsOtherThan(const Folder& folder) const {
    if (!m_folder || *m_folder == folder || LivingPid() == 0) {
        return std::nullopt;
    }
    // The holder keeps its folder open for as long as it holds it.
    const std::string descriptors = "/proc/" + std::to_string(m_pid) + "/fd";
    DIR* listing = ::opendir(descriptors.c_str());
    if (listing == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> held;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string descriptor = descriptors + "/" + entry->d_name;
        struct stat info {};
        if (entry->d_name[0] == '.' || ::stat(descriptor.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            Folder{info.st_dev, info.st_ino} != *m_folder) {
            continue;
        }
        char path[4096];
        const ssize_t size = ::readlink(descriptor.c_str(), path, sizeof path);
        held = size > 0 ? std::string(path, static_cast<std::size_t>(size)) : descriptor;
        break;
    }
    ::closedir(listing);
    return held;
}

bool SoftHsmTokenHolder::LockedAt(const std::string& path) const { return m_path.empty() || m_path == path; }

}  // namespace pnc::platform
