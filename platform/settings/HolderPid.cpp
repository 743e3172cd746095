/*
 * Writes a lock holder's pid into a file and reads it back to learn whether that process still
 * runs. Claim and Release both go through Write, and Living checks the pid it parses with Lives.
 */
#include "platform/settings/HolderPid.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pnc::platform {
namespace {

// A pid in decimal with its line end.
constexpr std::size_t kMostPidBytes = 24;

}  // namespace

bool HolderPid::Claim(int fd) { return Write(fd, std::to_string(::getpid()) + "\n"); }

// Truncating first leaves no tail of a longer old text; pwrite at 0 ignores the descriptor's
// offset.
bool HolderPid::Write(int fd, const std::string& text) {
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool HolderPid::Release(int fd) { return Write(fd, ""); }

pid_t HolderPid::Living(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return 0;
    }
    // The extra zero byte ends the text for strtol.
    char text[kMostPidBytes + 1] = {};
    const ssize_t size = ::pread(fd, text, kMostPidBytes, 0);
    ::close(fd);
    if (size <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    // More text may follow a line end: "4711\nmore" passes as 4711, while "4711x" gives 0.
    if (end == text || (*end != '\n' && *end != '\0') || pid <= 0) {
        return 0;
    }
    return Lives(static_cast<pid_t>(pid)) ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 delivers nothing and only checks; EPERM still proves that the process exists.
bool HolderPid::Lives(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string HolderPid::Name(pid_t pid) {
    return pid > 0 ? "process " + std::to_string(pid) : std::string("another process");
}

}  // namespace pnc::platform
