/*
 * Reads one file whole into memory under a shared lock, refusing anything but a regular file of
 * limited size. Read opens the path, checks what it opened through the descriptor, waits for the
 * lock and then reads to the end. OpenFile owns the descriptor from right after the open, so each
 * later throw also closes it and lets go of the lock.
 */
#include "tools/pnc-provision/TokenFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pnc::provisioning {
namespace {

// Closes the file, and with it ends its lock.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw std::runtime_error(path + " " + problem);
}

}  // namespace

std::optional<std::string> TokenFileReader::Read(const std::string& path, std::size_t most_bytes) {
    // Not blocking: a FIFO in the folder would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file is an ordinary outcome. A symbolic link as the last part of the path
        // fails the open through O_NOFOLLOW and throws.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        Fail(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    const OpenFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(path, "is no regular file");
    }
    // Start and length stay zero, which covers the whole file however far it grows; an open-file
    // lock also requires l_pid to be zero.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    int locked = 0;
    do {
        locked = ::fcntl(fd, F_OFD_SETLKW, &shared);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        Fail(path, std::string("cannot be locked: ") + std::strerror(errno));
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t size = ::read(fd, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR) {
            continue;
        }
        if (size < 0) {
            Fail(path, std::string("cannot be read: ") + std::strerror(errno));
        }
        if (size == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(size));
        // Checked after each piece, so at most one buffer is held beyond the limit. With a limit
        // of 8, 8 bytes pass and 9 throw.
        if (bytes.size() > most_bytes) {
            Fail(path, "is larger than " + std::to_string(most_bytes) + " bytes");
        }
    }
}

}  // namespace pnc::provisioning
