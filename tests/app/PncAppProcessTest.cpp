// Starts the real pnc-app binary on a fresh data folder and a fresh SoftHSM2
// token, talks to it with signals only, and reads what it logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/per/KeyValueStorage.h"
#include "platform/per/KvsType.h"
#include "tools/pnc-provision/FreshToken.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

const std::string kBinary = std::string(PNC_BINARY_DIR) + "/app/pnc-app";
constexpr auto kStopBound = 2s;
constexpr auto kStartBound = 60s;

// The process under test, its standard output and error read line by line.
// Killed and reaped if a test leaves it running.
class AppProcess {
public:
    AppProcess() {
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
        for (const int signal : {SIGINT, SIGTERM, SIGABRT, SIGUSR1, SIGUSR2}) {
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
        close(m_output);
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
            std::this_thread::sleep_for(5ms);
        }
    }

    Strings Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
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
            while ((end = pending.find('\n')) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                m_changed.notify_all();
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

    pid_t m_pid = -1;
    int m_output = -1;
    std::optional<int> m_exit_status;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Strings m_lines;
    bool m_closed = false;
    std::thread m_reader;
};

// Index of the first line that contains `fragment`; lines.size() when none does.
std::size_t FirstLineWith(const Strings& lines, const std::string& fragment) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(fragment) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

void ExpectInOrder(const Strings& lines, const Strings& fragments) {
    std::size_t previous = 0;
    for (const auto& fragment : fragments) {
        const std::size_t at = FirstLineWith(lines, fragment);
        ASSERT_LT(at, lines.size()) << "missing: " << fragment;
        EXPECT_GE(at, previous) << "out of order: " << fragment;
        previous = at;
    }
}

// Sets environment variables for the test and the processes it starts, and
// puts the old values back.
class ScopedEnvironment {
public:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pnc-app-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string CounterKey(int index) { return "ErrC" + std::to_string(index); }

const Strings kStartLines{
    "PNC version 1.14.14 STARTED",
    "[KVS] Persistency up and running!",
    "[KVS] Init",
    "MainComponentsManager::InitPhase_last: aux objects build result = true",
    "MainComponentsManager::InitComponentClientAndShutDown: SUCCEESFFULLY Init ComponentClient and ShutDown obj",
    "PnC Main - Main Components Manager Init and Run result: true",
};
const std::string kConfirmedOn = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kOn (1) with kSuccess";
const std::string kConfirmedPrepSD = "[STM] PnC__TOLV1_Sys_Adaptive_01 confirmed state kPrepSD (2) with kSuccess";

TEST(PncAppProcess, StartsAnswersStateManagementStopsInOrderAndKeepsItsCounters) {
    pnc::provisioning::FreshToken token;
    TemporaryFolder data;
    ScopedEnvironment environment;
    environment.Set("PNC_DATA_DIR", data.Path());
    environment.Set("PNC_ETC_DIR", data.Path() + "/etc");
    environment.Set("PNC_LOG_LEVEL", "info");

    struct Run {
        const char* name;
        int stopSignal;
        bool announcesStates;
    };
    const std::vector<Run> runs = {
        {"first run, state changes, SIGTERM", SIGTERM, true},
        {"second run, SIGINT", SIGINT, false},
        {"third run, SIGABRT", SIGABRT, false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        AppProcess app;
        ASSERT_TRUE(app.WaitForLine(kStartLines.back()));
        ExpectInOrder(app.Lines(), kStartLines);
        const Strings started = app.Lines();
        EXPECT_EQ(FirstLineWith(started, "actions visitor not part of this build"), started.size());
        EXPECT_LT(FirstLineWith(started, "CStateMachineAuthenticationBase::ResetAuthenticationStateMachine() call"),
                  started.size());
        EXPECT_EQ(FirstLineWith(started, "element type 3 not part of this build"), started.size());

        if (run.announcesStates) {
            // The announcements of the client's start come first.
            ASSERT_TRUE(app.WaitForLine(kConfirmedOn));
            app.Signal(SIGUSR1);
            EXPECT_TRUE(app.WaitForLine(kConfirmedPrepSD));
            app.Signal(SIGUSR2);
            EXPECT_TRUE(app.WaitForLine(kConfirmedOn, 2));
        }

        app.Signal(run.stopSignal);
        const auto status = app.WaitForExit(kStopBound);
        ASSERT_TRUE(status.has_value()) << "no orderly exit within the bound";
        EXPECT_EQ(*status, 0);
        ASSERT_TRUE(app.WaitForLine(" STOPPED SUCCESSFULLY!"));
        ExpectInOrder(app.Lines(), {kStartLines.back(), "PNC version 1.14.14 Stopping ...",
                                    "PNC version 1.14.14 STOPPED SUCCESSFULLY!"});

        ara::per::KeyValueStorage store("Key_Value_Port");
        for (int index = 0; index <= 38; ++index) {
            EXPECT_TRUE(store.HasKey(CounterKey(index))) << CounterKey(index);
        }
        if (&run == &runs.front()) {
            for (int index = 0; index <= 38; ++index) {
                EXPECT_EQ(store.GetValue(CounterKey(index)).GetUInt(), 0u);
            }
            // A counter that has counted must survive the next start's seeding.
            store.SetValue(CounterKey(7), ara::per::KvsType(std::uint16_t{5}));
        } else {
            EXPECT_EQ(store.GetValue(CounterKey(7)).GetUInt(), 5u);
        }
    }
}

}  // namespace
