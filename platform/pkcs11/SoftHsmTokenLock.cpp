#include "platform/pkcs11/SoftHsmTokenLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/settings/HolderPid.h"

namespace pnc::platform {

SoftHsmTokenLock::SoftHsmTokenLock(std::string folder) : m_folder(std::move(folder)) {
    const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_problem = "cannot open " + m_folder + ": " + std::strerror(errno);
        return;
    }
    const std::string pid_path = m_folder + "/" + kFile;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            m_holder = HolderPid::Living(pid_path);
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
        HolderPid::Claim(m_pid_fd);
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
        HolderPid::Release(m_pid_fd);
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
    return "the token folder " + m_folder + " is in use by " + HolderPid::Name(*m_holder);
}

}  // namespace pnc::platform
