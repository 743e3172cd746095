#pragma once

#include <cstddef>

namespace zorn::detail {

// What a reader of an answer may take from its socket: asked before each
// receive, told after it.
class ReadAllowance {
public:
    virtual ~ReadAllowance() = default;
    // How many bytes the next receive may take: at most `wanted`, at least 1.
    virtual std::size_t Room(std::size_t wanted) = 0;
    // Counts what a receive took; false when that is more than the reader
    // may take, and the reader stops.
    virtual bool Took(std::size_t bytes) = 0;
};

}  // namespace zorn::detail
