#pragma once

#include <cstddef>

namespace zorn::test {

// Makes an allocation of the calling thread fail as it does when memory runs
// out: the global operator new of a test program that links
// AllocationFault.cpp throws std::bad_alloc for the `nth` allocation of this
// thread from now on (1 for the next) while the fault is armed. Other threads
// allocate as ever.
class AllocationFault {
public:
    explicit AllocationFault(std::size_t nth);
    ~AllocationFault();
    AllocationFault(const AllocationFault&) = delete;
    AllocationFault& operator=(const AllocationFault&) = delete;

    // Whether the allocation came and failed.
    bool Fired() const;
};

}  // namespace zorn::test
