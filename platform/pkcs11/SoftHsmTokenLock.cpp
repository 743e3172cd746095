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

// The pid the file names, when that process still lives; 0 otherwise (none
// written yet, or one a killed holder left).
pid_t LivingPid(int fd) {
    char text[kMostPidBytes + 1] = {};
    if (::pread(fd, text, kMostPidBytes, 0) <= 0) {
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
    const std::string path = m_folder + "/" + kFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_problem = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            m_holder = LivingPid(fd);
        } else {
            m_problem = "cannot lock " + path + ": " + std::strerror(errno);
        }
        ::close(fd);
        return;
    }
    m_fd = fd;
    // The pid only helps whoever is refused: a write that fails costs nothing else.
    Replace(m_fd, std::to_string(::getpid()) + "\n");
}

SoftHsmTokenLock::SoftHsmTokenLock(SoftHsmTokenLock&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_holder(std::move(other.m_holder)),
      m_problem(std::move(other.m_problem)) {}

SoftHsmTokenLock::~SoftHsmTokenLock() {
    if (m_fd >= 0) {
        // A folder no one holds names no one; a holder that was killed leaves
        // its pid, which names no living process.
        Replace(m_fd, "");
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
