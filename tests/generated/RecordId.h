#pragma once

#include <array>
#include <cstdint>

namespace pnc::generated_test {

// A 16-byte record id: the first byte, then zeros.
inline std::array<std::uint8_t, 16> IdOf(std::uint8_t first) {
    std::array<std::uint8_t, 16> id{};
    id[0] = first;
    return id;
}

}  // namespace pnc::generated_test
