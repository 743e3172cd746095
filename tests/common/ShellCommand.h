#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pnc::test {

struct ShellResult {
    int exit_code;       // -1 when the command could not be run or did not exit
    std::string output;  // what the command wrote on standard output
};

// Runs a shell command line and collects its standard output; append
// " 2>&1" to the command to collect standard error too.
inline ShellResult RunShellCommand(const std::string& command) {
    ShellResult result{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t size = 0;
    while ((size = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, size);
    }
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// How often `part` occurs in `text`, overlaps included.
inline std::size_t CountOccurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace pnc::test
