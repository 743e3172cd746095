#include "platform/pkcs11/SoftHsmTokenLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pnc::platform {
namespace {

// A pid in decimal with its line end.
constexpr std::size_t kMostPidBytes = 24;

// Whether `text` is now the whole content of the file.
bool Replace(int fd, const std::string& text) {
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// The pid the file at `path` names, when that process still lives; 0
// otherwise (none written yet, one a killed holder left, or no file).
pid_t LivingPid(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return 0;
    }
    char text[kMostPidBytes + 1] = {};
    const ssize_t size = ::pread(fd, text, kMostPidBytes, 0);
    ::close(fd);
    if (size <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || (*end != '\n' && *end != '\0') || pid <= 0) {
        return 0;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? static_cast<pid_t>(pid) : 0;
}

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
            m_holder = LivingPid(pid_path);
        } else {
            m_problem = "cannot lock " + m_folder + ": " + std::strerror(errno);
        }
        ::close(fd);
        return;
    }
    m_fd = fd;
    // The pid only helps whoever is refused: a file that cannot be written costs nothing else.
    m_pid_fd = ::open(pid_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_pid_fd >= 0) {
        Replace(m_pid_fd, std::to_string(::getpid()) + "\n");
    }
}

SoftHsmTokenLock::SoftHsmTokenLock(SoftHsmTokenLock&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_pid_fd(std::exchange(other.m_pid_fd, -1)),
      m_holder(std::move(other.m_holder)),
      m_problem(std::move(other.m_problem)) {}

SoftHsmTokenLock::~SoftHsmTokenLock() {
    if (m_pid_fd >= 0) {
        // A folder no one holds names no one; a holder that was killed leaves
        // its pid, which names no living process.
        Replace(m_pid_fd, "");
        ::close(m_pid_fd);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string SoftHsmTokenLock::InUseText() const {
    if (!m_holder) {
        return "";
    }
    return "the token folder " + m_folder + " is in use by " +
           (*m_holder > 0 ? "process " + std::to_string(*m_holder) : std::string("another process"));
}

}  // namespace pnc::platform
