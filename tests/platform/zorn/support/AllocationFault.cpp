#include "tests/platform/zorn/support/AllocationFault.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations of this thread until the one that fails; 0 while none is to.
thread_local std::size_t t_untilFailure = 0;
thread_local bool t_fired = false;

}  // namespace

// Every allocation of the program comes here, so that the failure comes
// where the code under test allocates, whatever container does it.
void* operator new(std::size_t size) {
    if (t_untilFailure != 0 && --t_untilFailure == 0) {
        t_fired = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace zorn::test {

AllocationFault::AllocationFault(std::size_t nth) {
    t_untilFailure = nth;
    t_fired = false;
}

AllocationFault::~AllocationFault() { t_untilFailure = 0; }

bool AllocationFault::Fired() const { return t_fired; }

}  // namespace zorn::test
