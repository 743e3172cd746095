#include "platform/pkcs11/SoftHsmTokenLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/pkcs11/SoftHsmTokenHolder.h"
#include "platform/settings/HolderPid.h"

namespace pnc::platform {
namespace {

std::optional<SoftHsmTokenHolder::Folder> FolderOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return SoftHsmTokenHolder::Folder{info.st_dev, info.st_ino};
}

std::optional<SoftHsmTokenHolder::Folder> FolderAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return SoftHsmTokenHolder::Folder{info.st_dev, info.st_ino};
}

// The path of an open folder now, links resolved; empty when it cannot be told.
std::string ResolvedPathOf(int fd) {
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    char path[PATH_MAX];
    const ssize_t size = ::readlink(descriptor.c_str(), path, sizeof path);
    return size > 0 && static_cast<std::size_t>(size) < sizeof path ? std::string(path, static_cast<std::size_t>(size))
                                                                     : "";
}

// The path of an open folder now; the descriptor's name when it cannot be told.
std::string PathOf(int fd) {
    const std::string path = ResolvedPathOf(fd);
    return path.empty() ? "/proc/self/fd/" + std::to_string(fd) : path;
}

// The folders this process holds, by the descriptor that locks each.
class Holds {
public:
    // Never destroyed: a hold kept in a static object ends after the statics made after it.
    static Holds& Instance() {
        static Holds* const holds = new Holds;
        return *holds;
    }
    void Add(int fd, const std::string& folder) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_folders[fd] = folder;
    }
    void Remove(int fd) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_folders.erase(fd);
    }
    std::string Displaced() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& [fd, folder] : m_folders) {
            const auto held = FolderOf(fd);
            if (held && FolderAt(folder) != held) {
                return "the token folder " + folder + " no longer names the folder this process holds, which is now " +
                       PathOf(fd);
            }
        }
        return "";
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_folders;
};

}  // namespace

SoftHsmTokenLock::SoftHsmTokenLock(std::string folder) : m_folder(std::move(folder)) {
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_problem = "cannot open " + m_folder + ": " + std::strerror(errno);
        return;
    }
    const std::string pid_path = m_folder + "/" + kFile;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            m_holder = SoftHsmTokenHolder::Read(pid_path).LivingPid();
        } else {
            m_problem = "cannot lock " + m_folder + ": " + std::strerror(errno);
        }
        ::close(fd);
        return;
    }
    const auto folder_held = FolderOf(fd);
    const std::string path_held = ResolvedPathOf(fd);
    const auto before = SoftHsmTokenHolder::Read(pid_path);
    // A copy elsewhere is a folder of its own; one in the place of the folder
    // its holder locked is where the holder's SoftHSM2 writes.
    if (const auto original =
            folder_held && before.LockedAt(path_held) ? before.HoldsOtherThan(*folder_held) : std::nullopt) {
        m_holder = before.LivingPid();
        m_holder_folder = original;
        ::close(fd);
        return;
    }
    m_fd = fd;
    Holds::Instance().Add(m_fd, m_folder);
    // The pid only helps whoever is refused: a file that cannot be written costs nothing else.
    m_pid_fd = ::open(pid_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_pid_fd >= 0) {
        HolderPid::Write(m_pid_fd, SoftHsmTokenHolder(::getpid(), folder_held, path_held).Text());
    }
}

SoftHsmTokenLock::SoftHsmTokenLock(SoftHsmTokenLock&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_pid_fd(std::exchange(other.m_pid_fd, -1)),
      m_holder(std::move(other.m_holder)),
      m_holder_folder(std::move(other.m_holder_folder)),
      m_problem(std::move(other.m_problem)) {}

SoftHsmTokenLock::~SoftHsmTokenLock() {
    if (m_pid_fd >= 0) {
        // A folder no one holds names no one; a holder that was killed leaves
        // its pid, which names no living process.
        HolderPid::Release(m_pid_fd);
        ::close(m_pid_fd);
    }
    if (m_fd >= 0) {
        Holds::Instance().Remove(m_fd);
        ::close(m_fd);
    }
}

std::string SoftHsmTokenLock::InUseText() const {
    if (!m_holder) {
        return "";
    }
    const std::string holder = HolderPid::Name(*m_holder);
    if (m_holder_folder) {
        return "the token folder " + m_folder + " is a copy of the token folder " + *m_holder_folder + ", which " +
               holder + " holds";
    }
    return "the token folder " + m_folder + " is in use by " + holder;
}

std::string SoftHsmTokenLock::Displaced() { return Holds::Instance().Displaced(); }

}  // namespace pnc::platform
