#include "bench/exi/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that counting costs an increment and not an atomic operation:
// the count must not weigh on the times measured beside it.
thread_local std::uint64_t t_allocations = 0;
thread_local std::uint64_t t_bytes = 0;

}  // namespace

// Kept apart from the benchmarks, so that no caller sees these bodies inlined.
void* operator new(std::size_t size) {
    ++t_allocations;
    t_bytes += size;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace pnc::bench {

AllocationCounter::AllocationCounter() : m_allocations(t_allocations), m_bytes(t_bytes) {}

void AllocationCounter::Report(benchmark::State& state) const {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(t_allocations - m_allocations) / iterations;
    state.counters["alloc_bytes"] = static_cast<double>(t_bytes - m_bytes) / iterations;
}

}  // namespace pnc::bench
