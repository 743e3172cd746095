/*
 * Starts a program with its standard input and output on pipes and learns its port from the number
 * it prints. The constructor blocks until that number or the end of the output arrives. The
 * destructor closes the input pipe, which tells the child to finish, and then reaps it.
 */
#include "bench/zorn_model/StoreProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace pnc::bench {

StoreProcess::StoreProcess(const std::string& program) {
    int input[2];
    int output[2];
    // O_CLOEXEC keeps the original pipe ends out of the child: holding the write end of its own
    // input, it would never see that input end.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        m_pid = -1;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    // The one line of the port, or the end when the store did not start.
    FILE* line = ::fdopen(output[0], "r");
    if (line != nullptr && std::fscanf(line, "%d", &m_port) != 1) {
        m_port = 0;
    }
    if (line != nullptr) {
        std::fclose(line);
    }
}

StoreProcess::~StoreProcess() {
    ::close(m_input);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

}  // namespace pnc::bench
