#pragma once

#include <cstdint>

namespace rin::com::cpp_binding {

// How a skeleton runs the calls it receives; both run them on the runtime's worker threads.
enum class Method_call_processing_mode : std::uint8_t {
    // One call of the skeleton at a time, in the order they arrived.
    sequential = 0,
    // Each call as it arrives, in parallel with the others (Parallel_method_processor).
    parallel = 1,
};

}  // namespace rin::com::cpp_binding
