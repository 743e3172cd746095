#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace pnc::bench {

// Heap allocations of the calling thread, counted by the replaced global
// operator new of this benchmark binary. Made before a timed loop, it reports
// the loop's allocations and their bytes per iteration as counters.
class AllocationCounter {
public:
    AllocationCounter();

    void Report(benchmark::State& state) const;

private:
    std::uint64_t m_allocations;
    std::uint64_t m_bytes;
};

}  // namespace pnc::bench
