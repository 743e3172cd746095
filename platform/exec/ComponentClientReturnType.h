#pragma once

#include <cstdint>

namespace ara::stm {

// The result a component reports when it confirms an announced state.
enum class ComponentClientReturnType : std::uint8_t {
    kSuccess = 0,
    kGeneralError = 1,
    kInvalid = 3,
};

}  // namespace ara::stm
