#pragma once

#include <cstdint>

namespace ara::exec {

// The application states that a process reports to execution management.
enum class ApplicationState : std::uint8_t {
    kRunning = 0,
    kTerminating = 1,
};

}  // namespace ara::exec
