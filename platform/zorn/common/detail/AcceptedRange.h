#pragma once

#include <cstdint>

namespace zorn::detail {

// The values a setting of a configuration file accepts, least and most: a cap
// set by it holds at every one of them.
struct AcceptedRange {
    std::int64_t least;
    std::int64_t most;
};

}  // namespace zorn::detail
