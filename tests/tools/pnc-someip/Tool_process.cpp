/*
 * Starts a child process with its standard input and output on pipes and talks to it line by line.
 * ReadLine collects raw chunks in m_buffer and cuts lines from it, and the other reading methods
 * go through it. Suspend and Wait poll for the child's state and store its exit status in
 * m_status; once that is set, the child has been reaped, so no signal is sent to its pid and no
 * further waitpid is made. Run chains the steps for a tool that ends by itself: close input, read
 * to the end, then wait.
 */
#include "tests/tools/pnc-someip/Tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pnc::someip_tool_test {
namespace {

// Bounds Suspend and Wait; ReadLine has its own default of the same length in the header.
constexpr int kBoundMs = 20000;

}  // namespace

Tool_process::Tool_process(const std::string& program, const std::vector<std::string>& arguments, bool withErrors) {
    int input[2];
    int output[2];
    // With O_CLOEXEC the child keeps only the duplicates made by dup2 below, which lose the flag.
    // A later child that inherited these pipe ends would hold them open and hide the end of input
    // or output.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (withErrors) {
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The parent's copies of the child's ends are closed right after this. If the write end of
    // `output` stayed open here, ReadLine would not see the end of the output when the child
    // exits.
    const int spawned = ::posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

std::string Tool_process::Member(const std::string& line, const std::string& name) {
    const auto at = line.find(name + "=");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + name.size() + 1;
    // For "FIELD[0] a=1,b=2" and "a", `at` is 9, `start` 11 and the comma at 12, which gives "1".
    // For the last member find returns npos, and the huge length makes substr take the rest, "2".
    return line.substr(start, line.find(',', start) - start);
}

Tool_process::~Tool_process() {
    if (!m_status) {
        // Wait follows the kill so that the child is reaped and leaves no zombie.
        Kill(SIGKILL);
        Wait();
    }
    CloseInput();
    ::close(m_output);
}

std::optional<std::string> Tool_process::ReadLine(std::chrono::milliseconds limit) {
    // The deadline is fixed once, so output that trickles in without a newline can't extend the
    // wait. An unfinished line stays in m_buffer for the next call.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The buffer is looked at before the pipe, since one read may have brought several lines.
        const auto end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{m_output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) != 1) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t received = ::read(m_output, chunk, sizeof chunk);
        if (received <= 0) {
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(received));
    }
}

bool Tool_process::WaitForLine(const std::string& line) {
    while (const auto next = ReadLine()) {
        if (*next == line) {
            return true;
        }
    }
    return false;
}

bool Tool_process::WaitForLineStartingWith(const std::string& prefix) {
    while (const auto next = ReadLine()) {
        if (next->rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

void Tool_process::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const auto written = ::write(m_input, text.data(), text.size());
}

void Tool_process::CloseInput() {
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
}

void Tool_process::Kill(int signal) {
    if (!m_status) {
        ::kill(m_pid, signal);
    }
}

bool Tool_process::Suspend() {
    Kill(SIGSTOP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
        // WUNTRACED makes waitpid report a stop as well as an end. Without it a stopped child
        // would look like one still running.
        if (done == m_pid && WIFSTOPPED(status)) {
            return true;
        }
        // The child ended instead of stopping. This waitpid reaped it, so the status must be kept
        // here for a later Wait.
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (std::chrono::steady_clock::now() > deadline) {
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return false;
}

// Polls with WNOHANG because waitpid has no time limit of its own. A second call returns the
// stored status, as a child can be reaped only once.
int Tool_process::Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (std::chrono::steady_clock::now() > deadline) {
            return -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return *m_status;
}

// Appends to `lines` without clearing it, so a caller that reuses the vector clears it first.
int Tool_process::Run(const std::string& program, const std::vector<std::string>& arguments,
                      std::vector<std::string>& lines) {
    Tool_process tool(program, arguments);
    // A tool that reads its standard input sees the end at once. The output is read before Wait
    // because a child blocked on a full pipe could not exit.
    tool.CloseInput();
    while (const auto line = tool.ReadLine()) {
        lines.push_back(*line);
    }
    return tool.Wait();
}

}  // namespace pnc::someip_tool_test
