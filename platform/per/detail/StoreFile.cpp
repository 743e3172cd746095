#include "platform/per/detail/StoreFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/faults/FolderSyncFaultPoint.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/ExceptionStorageInUse.h"
#include "platform/per/ExceptionStorageLocationNotFound.h"
#include "platform/settings/RegularFile.h"

namespace ara::per::detail {
namespace {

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
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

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

}  // namespace

StoreFile::StoreFile(const std::string& folder, const std::string& name)
    : m_folder(folder), m_path(folder + "/" + name) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw ExceptionStorageLocationNotFound("no storage folder " + folder);
    }
    const std::string lockPath = m_path + ".lock";
    m_lock_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock_fd < 0) {
        throw ExceptionPhysicalStorageError(Reason("cannot open the lock", lockPath));
    }
    if (::flock(m_lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool inUse = errno == EWOULDBLOCK;
        const std::string reason = Reason("cannot lock", lockPath);
        ::close(m_lock_fd);
        if (inUse) {
            throw ExceptionStorageInUse("the storage " + m_path + " is in use by another process");
        }
        throw ExceptionPhysicalStorageError(reason);
    }
}

StoreFile::~StoreFile() { ::close(m_lock_fd); }

std::optional<std::string> StoreFile::Read(std::size_t maxBytes) const {
    const pnc::platform::RegularFile file = pnc::platform::RegularFile::Read(m_path, maxBytes);
    switch (file.GetOutcome()) {
        case pnc::platform::RegularFile::Outcome::kRead:
            return file.Text();
        case pnc::platform::RegularFile::Outcome::kMissing:
            return std::nullopt;
        case pnc::platform::RegularFile::Outcome::kUnreadable:
            throw ExceptionPhysicalStorageError("cannot read " + m_path + ": " + std::strerror(file.Error()));
        case pnc::platform::RegularFile::Outcome::kNotRegular:
        case pnc::platform::RegularFile::Outcome::kTooLarge:
            break;
    }
    throw ExceptionPhysicalStorageError(m_path + " is not a storage file (too large or not a file); left untouched");
}

bool StoreFile::Write(const std::string& content) {
    const std::string temporary = m_path + ".tmp";
    {
        Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.Get() < 0) {
            throw ExceptionPhysicalStorageError(Reason("cannot create", temporary));
        }
        if (::fchmod(file.Get(), 0600) != 0 || !WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0 ||
            !file.Close()) {
            const std::string reason = Reason("cannot write", temporary);
            ::unlink(temporary.c_str());
            throw ExceptionPhysicalStorageError(reason);
        }
    }
    if (::rename(temporary.c_str(), m_path.c_str()) != 0) {
        const std::string reason = Reason("cannot replace", m_path);
        ::unlink(temporary.c_str());
        throw ExceptionPhysicalStorageError(reason);
    }
    Descriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool synced = folder.Get() >= 0 && ::fsync(folder.Get()) == 0;
    return synced && !pnc::platform::FolderSyncFaultPoint::Fails();
}

}  // namespace ara::per::detail
