#pragma once

#include <sys/resource.h>

#include <string>

#include <benchmark/benchmark.h>

namespace pnc::bench {

// Where the CPU time of a benchmark of a server on loopback goes, per item
// of all its threads: "cpu_us" and "system_cpu_us" (time in the kernel) of
// the whole process, and "client_cpu_us" and "client_system_cpu_us" of the
// benchmark's own threads, which the server's share is the rest of. Each
// thread makes one just before its loop and reports once the loop ended;
// the first thread's counts the process too.
class CpuShares {
public:
    explicit CpuShares(const benchmark::State& state)
        : m_process(Usage(RUSAGE_SELF)), m_thread(Usage(RUSAGE_THREAD)), m_first(state.thread_index() == 0) {}

    void Report(benchmark::State& state) const {
        const double items = static_cast<double>(state.iterations()) * state.threads();
        // Summed over the threads, as the counters of a threaded benchmark are.
        Set(state, "client_", m_thread, Usage(RUSAGE_THREAD), items);
        if (m_first) {
            Set(state, "", m_process, Usage(RUSAGE_SELF), items);
        }
    }

private:
    static rusage Usage(int who) {
        rusage usage{};
        ::getrusage(who, &usage);
        return usage;
    }
    static double Micros(const timeval& time) { return time.tv_sec * 1e6 + time.tv_usec; }
    static void Set(benchmark::State& state, const std::string& prefix, const rusage& start, const rusage& end,
                    double items) {
        const double system = Micros(end.ru_stime) - Micros(start.ru_stime);
        state.counters[prefix + "cpu_us"] = (Micros(end.ru_utime) - Micros(start.ru_utime) + system) / items;
        state.counters[prefix + "system_cpu_us"] = system / items;
    }

    const rusage m_process;
    const rusage m_thread;
    const bool m_first;
};

}  // namespace pnc::bench
