/*
 * Replaces or removes a file and pushes the change to the disk. Replace writes and syncs a
 * temporary beside the target, renames it into place and then syncs the folder; Remove unlinks and
 * syncs likewise. Failures before the folder sync throw with errno's text, while a failed folder
 * sync only returns false.
 */
#include "platform/settings/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace pnc::platform {
namespace {

// Reads errno, so call it before anything else can change it.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Closes a descriptor when the scope ends, whatever path leaves it.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now, reporting whether buffered writes failed.
    bool Close() {
        const int fd = m_fd;
        // Forgets the number first, so the destructor does not close it again.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// write may take only part of the data or be interrupted by a signal; the loop goes on from what
// was written. Empty content succeeds without a call.
bool WriteAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// A bare name such as "a.conf" has no parent, so its folder is the current one.
std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace

bool DurableFile::Replace(const std::string& path, const std::string& content, mode_t mode) {
    const std::string temporary = path + kTemporarySuffix;
    {
        // O_NOFOLLOW refuses a symbolic link under the temporary name. The umask may narrow mode
        // here, which fchmod puts right below.
        Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
        if (file.Get() < 0) {
            throw std::runtime_error(Reason("cannot create", temporary));
        }
        // A temporary file left by an earlier run may have other permissions.
        if (::fchmod(file.Get(), mode) != 0 || !WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0 ||
            !file.Close()) {
            // Taken before unlink, which may overwrite errno.
            const std::string reason = Reason("cannot write", temporary);
            ::unlink(temporary.c_str());
            throw std::runtime_error(reason);
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = Reason("cannot replace", path);
        ::unlink(temporary.c_str());
        throw std::runtime_error(reason);
    }
    return SyncFolder(FolderOf(path));
}

bool DurableFile::Remove(const std::string& path) {
    // A file already gone counts as removed, and its folder is still synced.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error(Reason("cannot remove", path));
    }
    return SyncFolder(FolderOf(path));
}

bool DurableFile::SyncFolder(const std::string& folder) {
    Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return descriptor.Get() >= 0 && ::fsync(descriptor.Get()) == 0;
}

}  // namespace pnc::platform
