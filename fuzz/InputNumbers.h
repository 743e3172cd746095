#pragma once

#include <cstddef>
#include <cstdint>

namespace pnc::fuzz {

// Numbers taken from the front of a fuzz input, each from four bytes (least
// significant first), so that a target's settings come from the input and
// the fuzzer reaches every value a setting accepts; what follows them is the
// rest of the input.
class InputNumbers {
public:
    InputNumbers(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // A number in [least, most]; `least` once the input is used up.
    std::int64_t Take(std::int64_t least, std::int64_t most) {
        std::uint32_t raw = 0;
        for (int byte = 0; byte < 4 && m_size > 0; ++byte, ++m_data, --m_size) {
            raw |= static_cast<std::uint32_t>(*m_data) << (8 * byte);
        }
        return least + static_cast<std::int64_t>(raw % static_cast<std::uint64_t>(most - least + 1));
    }

    const std::uint8_t* Rest() const { return m_data; }
    std::size_t RestSize() const { return m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace pnc::fuzz
