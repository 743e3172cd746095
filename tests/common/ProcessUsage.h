#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace pnc::test {

// The CPU time (user and system) a process has used so far.
inline std::chrono::milliseconds CpuTimeOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::chrono::milliseconds(0);
    }
    // The fields after the name, from the third (state) on; utime and stime are the 14th and 15th.
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    long long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stoll(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// A memory field of a process's /proc/<pid>/status ("VmRSS", "VmHWM"), in
// bytes; 0 when it cannot be read.
inline std::size_t StatusBytesOf(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string word; status >> word;) {
        if (word == field + ":") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// The resident memory of a process (VmRSS), in bytes; 0 when it cannot be read.
inline std::size_t ResidentBytesOf(pid_t pid) { return StatusBytesOf(pid, "VmRSS"); }

// Starts a process's peak resident size (VmHWM) anew from its size now.
inline void ResetPeakOf(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

}  // namespace pnc::test
