#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/UtcTimestamp.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/TemporaryDataDir.h"

extern char** environ;

namespace pnc::test {

// What a pnc-app of a test has of its own, named in the environment while the
// object lives: a fresh data folder (PNC_DATA_DIR) with the runtime folder of
// its sockets in it (PNC_RUNTIME_DIR), a scratch PNC_ETC_DIR with the
// product's configuration on ports of the test's own, a client secret of its
// own (PNC_REST_SECRET_FILE), and info logging for the lines that tests wait
// for. Processes of tests that run at once share no
// folder, socket or port.
class AppFolders {
public:
    AppFolders() {
        etc.WriteProductConfiguration();
        ::setenv("PNC_RUNTIME_DIR", RuntimeDir().c_str(), 1);
        const char* level = std::getenv("PNC_LOG_LEVEL");
        m_logLevel = level ? std::optional<std::string>(level) : std::nullopt;
        ::setenv("PNC_LOG_LEVEL", "info", 1);
    }
    ~AppFolders() {
        ::unsetenv("PNC_RUNTIME_DIR");
        if (m_logLevel) {
            ::setenv("PNC_LOG_LEVEL", m_logLevel->c_str(), 1);
        } else {
            ::unsetenv("PNC_LOG_LEVEL");
        }
    }
    AppFolders(const AppFolders&) = delete;
    AppFolders& operator=(const AppFolders&) = delete;

    std::string RuntimeDir() const { return (data.Path() / "run").string(); }

    TemporaryDataDir data;
    ScratchEtcDir etc;
    ClientSecretFile secret;

private:
    std::optional<std::string> m_logLevel;
};

// The real pnc-app of this build as a child process with the test's
// environment, its standard output and error read line by line. Killed and
// reaped if a test leaves it running.
class AppProcess {
public:
    using Strings = std::vector<std::string>;
    static constexpr std::chrono::seconds kStartBound{60};
    static inline const std::string kBinary = std::string(PNC_BINARY_DIR) + "/app/pnc-app";

    // With `linesToRead`, the output is read for that many lines and then
    // closed, as `pnc-app 2>&1 | head -N` does.
    explicit AppProcess(std::size_t linesToRead = SIZE_MAX) : m_lines_to_read(linesToRead) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGABRT, SIGUSR1, SIGUSR2, SIGHUP, SIGPIPE}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* const argv[] = {const_cast<char*>(kBinary.c_str()), nullptr};
        const int spawned = posix_spawn(&m_pid, kBinary.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            throw std::runtime_error("cannot start " + kBinary);
        }
        m_output = fds[0];
        m_reader = std::thread([this] { ReadLines(); });
    }

    ~AppProcess() {
        if (!m_exit_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_reader.join();  // ends at EOF, which the exit of the process brings
        if (m_output >= 0) {
            close(m_output);
        }
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    void Signal(int signal) const { kill(m_pid, signal); }

    // Waits until `occurrence` lines contain `fragment`.
    bool WaitForLine(const std::string& fragment, std::size_t occurrence = 1,
                     std::chrono::steady_clock::duration limit = kStartBound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return CountLocked(fragment) >= occurrence || m_closed; }) &&
               CountLocked(fragment) >= occurrence;
    }

    // Whether the output was closed (at its end, or after the lines to read).
    bool WaitForClosedOutput(std::chrono::steady_clock::duration limit = kStartBound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_closed; });
    }

    pid_t Pid() const { return m_pid; }

    // The orderly stop that the process promises: within `bound` of `signal`
    // it has logged " STOPPED SUCCESSFULLY!", and it exits with the status
    // given. What comes between that line and the exit is the process's own
    // next work, not part of the promise: the release of its published
    // diagnostics (services withdrawn one by one, a thread joined for each),
    // of its runtime and, under a sanitizer, the leak check; on a loaded
    // machine that has taken ten seconds. The exit is waited for as a start
    // is, bounded only against a hang. Nothing when a bound passed or the
    // process ended by a signal.
    std::optional<int> StopOnSignal(int signal, std::chrono::steady_clock::duration bound) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = ara::log::UtcTimestamp();
        }
        Signal(signal);
        if (!WaitForLine(" STOPPED SUCCESSFULLY!", 1, bound)) {
            return std::nullopt;
        }
        return WaitForExit(kStartBound);
    }

    // The exit status, or nothing when the process still runs after `limit`
    // or ended by a signal.
    std::optional<int> WaitForExit(std::chrono::steady_clock::duration limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exit_status = status;
                if (!WIFEXITED(status)) {
                    return std::nullopt;
                }
                return WEXITSTATUS(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Strings Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // What a failed stop shows: when the signal went, the line that began
    // the stop, the one that logged its end, and the last 40 lines since it
    // began, which tell the step that lingered, or that the stop was logged
    // in time and the exit came late.
    std::string StopLines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t first = 0;
        for (std::size_t at = 0; at < m_lines.size(); ++at) {
            if (m_lines[at].find(" Stopping ...") != std::string::npos) {
                first = at;
            }
        }
        std::string shown = "signalled at " + m_signalled + ", gave up at " + ara::log::UtcTimestamp() + "\n";
        const std::size_t tail = std::max(first, m_lines.size() - std::min<std::size_t>(m_lines.size(), 40));
        for (std::size_t at = first; at < m_lines.size(); ++at) {
            const bool milestone = at == first || m_lines[at].find(" STOPPED SUCCESSFULLY!") != std::string::npos;
            if (milestone || at >= tail) {
                shown += m_lines[at] + "\n";
            } else if (at + 1 == tail) {
                shown += "...\n";
            }
        }
        return shown;
    }

    // How many lines read so far hold `fragment`.
    std::size_t Count(const std::string& fragment) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(fragment);
    }

    // The base URI of the line "Zorn server <name> serves on <base>"; "" before that line.
    std::string ServedBase(const std::string& name) const {
        const std::string marker = "Zorn server " + name + " serves on ";
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& line : m_lines) {
            const auto at = line.find(marker);
            if (at != std::string::npos) {
                return line.substr(at + marker.size());
            }
        }
        return "";
    }

private:
    void ReadLines() {
        std::string pending;
        char buffer[4096];
        while (true) {
            const ssize_t count = read(m_output, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(count));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos && m_lines.size() < m_lines_to_read) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                m_changed.notify_all();
            }
            if (m_lines.size() >= m_lines_to_read) {
                close(m_output);
                m_output = -1;
                break;
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    std::size_t CountLocked(const std::string& fragment) const {
        std::size_t count = 0;
        for (const auto& line : m_lines) {
            count += line.find(fragment) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    const std::size_t m_lines_to_read;
    pid_t m_pid = -1;
    int m_output = -1;
    std::optional<int> m_exit_status;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Strings m_lines;
    std::string m_signalled = "never";
    bool m_closed = false;
    std::thread m_reader;
};

}  // namespace pnc::test
