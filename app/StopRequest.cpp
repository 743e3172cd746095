#include "app/StopRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/SleepResumingAfterSignals.h"

namespace pnc {
namespace {

std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written from a signal handler");
std::atomic<int> g_wake_write_end{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the pipe is written from a signal handler");

// Made on the first wait, never closed: a handler that runs late can never
// write into a descriptor that has been closed and reused. -1 when it cannot be made.
int WakeReadEnd() {
    static const int readEnd = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            return -1;
        }
        g_wake_write_end = fds[1];
        return fds[0];
    }();
    return readEnd;
}

}  // namespace

void StopRequest::Raise() noexcept {
    const int savedErrno = errno;
    g_raised = true;
    const int fd = g_wake_write_end.load();
    if (fd >= 0) {
        const unsigned char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &wake, 1);
    }
    errno = savedErrno;
}

bool StopRequest::IsRaised() noexcept { return g_raised.load(); }

void StopRequest::WaitFor(std::chrono::milliseconds slice) {
    // The pipe first: a request raised before it existed is seen by the flag,
    // one raised after it by the pipe.
    const int readEnd = WakeReadEnd();
    if (readEnd < 0) {
        SleepResumingAfterSignals(slice);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + slice;
    // The byte stays in the pipe: a raised request stays raised.
    while (!IsRaised()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd wake{readEnd, POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return;
        }
    }
}

}  // namespace pnc
