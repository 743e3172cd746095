#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace pnc::test {

// A tool run as a child process with the test's environment, its output
// thrown away, and killed (SIGKILL) the moment the test polls for holds, as a
// power loss there would end it.
class KilledTool {
public:
    explicit KilledTool(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_pid, argv.front(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + arguments.front());
        }
    }
    ~KilledTool() {
        if (m_running) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    KilledTool(const KilledTool&) = delete;
    KilledTool& operator=(const KilledTool&) = delete;

    // Polls `moment` without pause and kills the tool once it holds; whether
    // it came, the last step of a run coming as the tool ends.
    template <typename Moment>
    bool KillWhen(Moment moment) {
        while (m_running) {
            if (moment()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                m_running = false;
                return true;
            }
            m_running = ::waitpid(m_pid, nullptr, WNOHANG) == 0;
        }
        return moment();
    }

private:
    pid_t m_pid = -1;
    bool m_running = true;
};

}  // namespace pnc::test
