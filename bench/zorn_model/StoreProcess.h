#pragma once

#include <sys/types.h>

#include <string>

namespace pnc::bench {

// A certificate store served by a process of its own (StoreProcessMain), as
// pnc-app serves it: its allocator starts fresh, untouched by the clients of
// the benchmark, and its CPU time is its own. It reads the configuration of
// PNC_ETC_DIR and the secret of PNC_REST_SECRET_FILE as they are when it is
// made; it ends with the object.
class StoreProcess {
public:
    // Runs `program` (the path of StoreProcessMain's build).
    explicit StoreProcess(const std::string& program);
    ~StoreProcess();
    StoreProcess(const StoreProcess&) = delete;
    StoreProcess& operator=(const StoreProcess&) = delete;

    // 0 when the store did not start.
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    // Its standard input: the process ends once it is closed.
    int m_input = -1;
    int m_port = 0;
};

}  // namespace pnc::bench
