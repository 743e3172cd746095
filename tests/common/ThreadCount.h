#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

#include "tests/common/BoundedThread.h"

namespace pnc::test {

// The threads of this process as the kernel lists them. The first thread a
// process starts may bring a helper thread of the runtime (ThreadSanitizer's),
// so one thread comes and goes before the first count. A joined thread stays
// listed for a moment, until the kernel has finished its exit: a count that
// must fall is awaited with ThreadsSettleAtMost, not read once.
inline std::size_t ThreadsOfThisProcess() {
    static const bool warmedUp = [] {
        pid_t helper = 0;
        std::thread([&] { helper = ::gettid(); }).join();
        const std::string entry = "/proc/self/task/" + std::to_string(helper);
        return Eventually([&] { return ::access(entry.c_str(), F_OK) != 0; }, std::chrono::seconds(10));
    }();
    (void)warmedUp;
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(tasks);
    }
    return count;
}

// The threads of this process whose name (as the kernel keeps it, at most 15
// characters) is `name`.
inline std::size_t ThreadsNamed(const std::string& name) {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            std::string comm;
            if (entry->d_name[0] != '.' &&
                std::getline(std::ifstream("/proc/self/task/" + std::string(entry->d_name) + "/comm"), comm)) {
                count += comm == name;
            }
        }
        ::closedir(tasks);
    }
    return count;
}

// Whether the thread count falls to `most` or below within `limit`.
inline bool ThreadsSettleAtMost(std::size_t most, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return Eventually([&] { return ThreadsOfThisProcess() <= most; }, limit);
}

}  // namespace pnc::test
