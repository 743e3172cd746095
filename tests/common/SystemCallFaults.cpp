// The C library's file calls as a test program sees them once it links this
// library: each one asks whether it is the call chosen to fail, and hands
// every other one to the C library (or to a sanitizer's interceptor of it).
#include "tests/common/SystemCallFaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <cerrno>
#include <mutex>
#include <string>

namespace pnc::test {
namespace {

struct Plan {
    SystemCallFaults::Call call = SystemCallFaults::Call::kObjectRemoval;
    int error = 0;
    std::string folder;
    unsigned long nth = 0;
    bool later_ones = false;
};

std::atomic<bool> g_armed{false};
std::atomic<unsigned long> g_counted{0};
std::mutex g_mutex;
Plan g_plan;
// The object files written since Fail, numbered in the order of their first write.
std::map<std::string, unsigned long> g_written;

// The C library's function of that name, or whatever interposes it after
// this library.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool Armed() { return g_armed.load(std::memory_order_relaxed); }

// Empty when the descriptor names nothing.
std::string PathOfDescriptor(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

bool InFolder(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

constexpr const char* kObjectSuffix = ".object";

bool IsTokenObject(const std::string& path) {
    const std::string suffix = kObjectSuffix;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name != "token.object" && name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Counts a call of the kind on `path` when it is one the plan counts; the
// error to fail it with, 0 for none.
int Verdict(SystemCallFaults::Call call, const std::string& path) {
    using Call = SystemCallFaults::Call;
    std::lock_guard<std::mutex> lock(g_mutex);
    const bool objects_only = call == Call::kObjectRemoval || call == Call::kLockLoss ||
                              call == Call::kObjectCreation || call == Call::kObjectWrite;
    if (!Armed() || g_plan.call != call || !InFolder(path, g_plan.folder) || (objects_only && !IsTokenObject(path))) {
        return 0;
    }
    // The writes of one object file count once: the file numbered as
    // chosen loses every write.
    unsigned long number = 0;
    if (call == Call::kObjectWrite) {
        number = g_written.emplace(path, g_written.size() + 1).first->second;
        g_counted = g_written.size();
    } else {
        number = ++g_counted;
    }
    return number == g_plan.nth || (g_plan.later_ones && number > g_plan.nth) ? g_plan.error : 0;
}

int Failed(int error) {
    errno = error;
    return -1;
}

// Whether an open() that would create the file is to fail.
int CreationVerdict(const char* path, int flags) {
    struct stat status {};
    return Armed() && (flags & O_CREAT) != 0 && ::stat(path, &status) != 0
               ? Verdict(SystemCallFaults::Call::kObjectCreation, path)
               : 0;
}

// A stream's pending output is written by its flush or its close, which
// share one count.
int StreamVerdict(FILE* stream) {
    return Armed() && __fwritable(stream) != 0 && __fpending(stream) > 0
               ? Verdict(SystemCallFaults::Call::kObjectWrite, PathOfDescriptor(fileno(stream)))
               : 0;
}

// The sync calls share one count.
int SyncVerdict(int fd) { return Armed() ? Verdict(SystemCallFaults::Call::kSync, PathOfDescriptor(fd)) : 0; }

// The lock file that SoftHSM2 keeps beside an object file.
std::string LockOf(const std::string& object) {
    return object.substr(0, object.size() - std::string(kObjectSuffix).size()) + ".lock";
}

}  // namespace

void SystemCallFaults::Fail(Call call, int error, const std::string& folder, unsigned long nth, bool later_ones) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_plan = {call, error, folder, nth, later_ones};
    g_counted = 0;
    g_written.clear();
    g_armed = true;
}

void SystemCallFaults::Stop() { g_armed = false; }

unsigned long SystemCallFaults::Counted() { return g_counted; }

const char* SystemCallFaults::Name(Call call) {
    switch (call) {
        case Call::kObjectRemoval: return "a token object removal";
        case Call::kLockLoss: return "a token object removal without its lock file";
        case Call::kObjectCreation: return "a token object creation";
        case Call::kObjectWrite: return "a token object write";
        case Call::kSync: return "a sync";
        case Call::kWrite: return "a write";
        case Call::kRename: return "a rename";
    }
    return "a call";
}

}  // namespace pnc::test

using pnc::test::SystemCallFaults;

extern "C" {

int remove(const char* path) {
    static const auto next = pnc::test::Next<int (*)(const char*)>("remove");
    if (pnc::test::Armed()) {
        const std::string name(path);
        if (const int error = pnc::test::Verdict(SystemCallFaults::Call::kObjectRemoval, name)) {
            return pnc::test::Failed(error);
        }
        if (pnc::test::Verdict(SystemCallFaults::Call::kLockLoss, name) != 0) {
            next(pnc::test::LockOf(name).c_str());
        }
    }
    return next(path);
}

int open(const char* path, int flags, ...) {
    static const auto next = pnc::test::Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const int error = pnc::test::CreationVerdict(path, flags);
    return error != 0 ? pnc::test::Failed(error) : next(path, flags, mode);
}

int fflush(FILE* stream) {
    static const auto next = pnc::test::Next<int (*)(FILE*)>("fflush");
    if (const int error = stream != nullptr ? pnc::test::StreamVerdict(stream) : 0) {
        __fpurge(stream);
        return pnc::test::Failed(error);
    }
    return next(stream);
}

int fclose(FILE* stream) {
    static const auto next = pnc::test::Next<int (*)(FILE*)>("fclose");
    if (const int error = pnc::test::StreamVerdict(stream)) {
        __fpurge(stream);
        next(stream);
        return pnc::test::Failed(error);
    }
    return next(stream);
}

int fsync(int fd) {
    static const auto next = pnc::test::Next<int (*)(int)>("fsync");
    const int error = pnc::test::SyncVerdict(fd);
    return error != 0 ? pnc::test::Failed(error) : next(fd);
}

int fdatasync(int fd) {
    static const auto next = pnc::test::Next<int (*)(int)>("fdatasync");
    const int error = pnc::test::SyncVerdict(fd);
    return error != 0 ? pnc::test::Failed(error) : next(fd);
}

int syncfs(int fd) {
    static const auto next = pnc::test::Next<int (*)(int)>("syncfs");
    const int error = pnc::test::SyncVerdict(fd);
    return error != 0 ? pnc::test::Failed(error) : next(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = pnc::test::Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (pnc::test::Armed()) {
        if (const int error = pnc::test::Verdict(SystemCallFaults::Call::kWrite, pnc::test::PathOfDescriptor(fd))) {
            return pnc::test::Failed(error);
        }
    }
    return next(fd, data, size);
}

int rename(const char* from, const char* to) {
    static const auto next = pnc::test::Next<int (*)(const char*, const char*)>("rename");
    const int error = pnc::test::Armed() ? pnc::test::Verdict(SystemCallFaults::Call::kRename, from) : 0;
    return error != 0 ? pnc::test::Failed(error) : next(from, to);
}

}  // extern "C"
