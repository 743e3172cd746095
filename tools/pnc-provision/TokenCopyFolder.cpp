#include "tools/pnc-provision/TokenCopyFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace pnc::provisioning {
namespace {

namespace fs = std::filesystem;

// Another run's sweep takes a folder made here for a leftover only in the
// moment before it is held; a new one is made then.
constexpr int kMostTries = 100;

// The folder at `path` opened and locked for this process alone; -1 when
// another process holds it, or it is no folder of this user, or it was
// removed before the lock was taken.
int Hold(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() ||
        info.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TokenCopyFolder::TokenCopyFolder() {
    const std::string temporary = fs::temp_directory_path().string();
    RemoveLeftovers(temporary);
    for (int tries = 0; tries < kMostTries && m_fd < 0; ++tries) {
        std::string path = temporary + "/" + kPrefix + "XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder for a copy of the token: " +
                                     std::string(std::strerror(errno)));
        }
        m_fd = Hold(path);
        if (m_fd < 0) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
        m_path = path;
    }
    if (m_fd < 0) {
        throw std::runtime_error("cannot hold a temporary folder for a copy of the token in " + temporary);
    }
}

TokenCopyFolder::~TokenCopyFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
    ::close(m_fd);
}

void TokenCopyFolder::RemoveLeftovers(const std::string& temporary) {
    std::error_code error;
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) {
            continue;
        }
        // Held, no one else removes it; a folder this user cannot remove is left alone.
        const int fd = Hold(entry->path().string());
        if (fd >= 0) {
            std::error_code ignored;
            fs::remove_all(entry->path(), ignored);
            ::close(fd);
        }
    }
}

}  // namespace pnc::provisioning
