#include "platform/settings/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pnc::platform {
namespace {

// Closes the descriptor whatever path leaves the read.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

RegularFile::RegularFile(Outcome outcome, std::size_t maxBytes, int error)
    : m_outcome(outcome), m_max_bytes(maxBytes), m_error(error) {}

RegularFile RegularFile::Read(const std::string& path, std::size_t maxBytes) {
    const auto failed = [maxBytes](int error) {
        return RegularFile(error == ENOENT || error == ENOTDIR ? Outcome::kMissing : Outcome::kUnreadable, maxBytes,
                           error);
    };
    // A device is not even opened: opening one may already act on it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return failed(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return RegularFile(Outcome::kNotRegular, maxBytes);
    }
    // Without blocking: the path may have become a FIFO since.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        return failed(errno);
    }
    if (::fstat(file.Get(), &info) != 0) {
        return failed(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return RegularFile(Outcome::kNotRegular, maxBytes);
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return RegularFile(Outcome::kTooLarge, maxBytes);
    }
    RegularFile read(Outcome::kRead, maxBytes);
    read.m_mode = info.st_mode & 07777;
    // Read to the end rather than to the size fstat gave: the file may grow,
    // and some file systems give no size. One byte beyond the bound tells it
    // is too large. The bytes go straight into the text, sized for the whole
    // file at once, so that a secret is not copied on the way.
    std::string& text = read.m_text;
    text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            text.resize(std::min(text.size() * 2, maxBytes + 1));
        }
        const ssize_t count = ::read(file.Get(), text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return failed(errno);
        }
        if (count == 0) {
            text.resize(done);
            return read;
        }
        done += static_cast<std::size_t>(count);
        if (done > maxBytes) {
            return RegularFile(Outcome::kTooLarge, maxBytes);
        }
    }
}

std::string RegularFile::Problem() const {
    switch (m_outcome) {
        case Outcome::kNotRegular:
            return "is no regular file";
        case Outcome::kTooLarge:
            return "is larger than " + std::to_string(m_max_bytes) + " bytes";
        case Outcome::kRead:
            return "";
        case Outcome::kMissing:
        case Outcome::kUnreadable:
            break;
    }
    return "cannot be read";
}

}  // namespace pnc::platform
