#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ara::rest {

// A 128-bit identifier of the REST model. Default-constructed it is the nil
// (empty) identifier that services keep.
class Uuid {
public:
    Uuid() = default;

    // Random (version 4); the identity of elements.
    static Uuid MakeV4();
    // Name-based (version 5, SHA-1) in the URL namespace; the same path gives
    // the same identifier, which resources use.
    static Uuid MakeV5(const std::string& name);
    // Reads "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits in either case);
    // throws std::invalid_argument on any other text.
    static Uuid FromString(const std::string& text);

    // Lower-case canonical text.
    std::string ToString() const;
    bool IsNil() const;
    int GetVersion() const;

    bool operator==(const Uuid& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Uuid& other) const { return m_bytes != other.m_bytes; }
    bool operator<(const Uuid& other) const { return m_bytes < other.m_bytes; }

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace ara::rest
