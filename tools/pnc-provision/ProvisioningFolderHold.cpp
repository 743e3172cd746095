/*
 * Keeps other runs off a folder by an exclusive flock that lasts as long as the object. The
 * constructor first tries without waiting, and only if another holder is there does it report and
 * block; closing the descriptor in the destructor releases the lock.
 */
#include "tools/pnc-provision/ProvisioningFolderHold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pnc::provisioning {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& folder, int error, int fd) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    // The error number came in by value, so this close cannot change it.
    if (fd >= 0) {
        ::close(fd);
    }
    throw std::runtime_error("cannot " + what + " " + folder + ": " + std::strerror(error));
}

}  // namespace

ProvisioningFolderHold::ProvisioningFolderHold(const std::string& folder, std::ostream& report)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd < 0) {
        Fail("open", folder, errno, m_fd);
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return;
    }
    if (errno != EWOULDBLOCK) {
        Fail("lock", folder, errno, m_fd);
    }
    report << "waiting for another pnc-provision run on " << folder << " to end\n" << std::flush;
    int locked = 0;
    do {
        // A signal can interrupt the wait without the lock being granted, hence the loop.
        locked = ::flock(m_fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        Fail("lock", folder, errno, m_fd);
    }
}

// The source is left with -1, so its destructor closes nothing and the lock moves along with the
// descriptor.
ProvisioningFolderHold::ProvisioningFolderHold(ProvisioningFolderHold&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

ProvisioningFolderHold::~ProvisioningFolderHold() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace pnc::provisioning
