#pragma once

#include <sys/types.h>

#include <string>

namespace pnc::platform {

// The pid of the process that holds a lock, kept in a file beside or under
// the lock for whoever is refused it: that one can name the holder. The file
// only helps that message, so a failure to write it costs nothing else.
class HolderPid {
public:
    // Makes `fd`, a file opened for writing, hold this process's pid alone.
    static bool Claim(int fd);
    // Makes `fd` hold `text` alone, for a holder that says more than its pid
    // after it.
    static bool Write(int fd, const std::string& text);
    // Empties it: a lock no one holds names no one.
    static bool Release(int fd);
    // The pid the file at `path` names when that process still lives; 0 when
    // none is written yet, a killed holder left its pid, or there is no file.
    static pid_t Living(const std::string& path);
    // Whether the process `pid` lives, also where it may not be signalled.
    static bool Lives(pid_t pid);
    // "process P", or "another process" for 0.
    static std::string Name(pid_t pid);
};

}  // namespace pnc::platform
