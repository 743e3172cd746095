#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pnc::someip_tool_test {

// One run of pnc-someip (or another program) as a separate process, with its
// standard input and output in pipes. Every wait is bounded, so a tool that
// hangs fails the test.
class Tool_process {
public:
    explicit Tool_process(const std::vector<std::string>& arguments) : Tool_process(PNC_SOMEIP_TOOL, arguments) {}
    // With `withErrors`, standard error comes through the output pipe as well.
    Tool_process(const std::string& program, const std::vector<std::string>& arguments, bool withErrors = false);
    // Kills the tool if it still runs.
    ~Tool_process();
    Tool_process(const Tool_process&) = delete;
    Tool_process& operator=(const Tool_process&) = delete;

    // The next line of standard output; nothing when the output ended or no line came within the bound
    // (or the shorter `limit`).
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
    // Reads lines until one equals `line`; false when it did not come.
    bool WaitForLine(const std::string& line);
    // Reads lines until one begins with `prefix`; false when it did not come.
    bool WaitForLineStartingWith(const std::string& prefix);
    void WriteLine(const std::string& line);
    void CloseInput();
    void Kill(int signal);
    // SIGSTOP, and returns once every thread of the tool has stopped (one that
    // has not taken the signal yet may still answer); false when the tool did
    // not stop within the bound.
    bool Suspend();
    // The exit status; -1 when the tool did not end within the bound or ended by a signal.
    int Wait();
    pid_t Pid() const { return m_pid; }

    // Runs the program to its end and gives its exit status and standard output lines.
    static int Run(const std::vector<std::string>& arguments, std::vector<std::string>& lines) {
        return Run(PNC_SOMEIP_TOOL, arguments, lines);
    }
    static int Run(const std::string& program, const std::vector<std::string>& arguments, std::vector<std::string>& lines);
    // The value of `name=` in an element the tool printed ("FIELD[i] a=1,b=2"), up to the next comma; empty
    // when the element has no such member.
    static std::string Member(const std::string& line, const std::string& name);

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    std::optional<int> m_status;
};

}  // namespace pnc::someip_tool_test
