#pragma once

#include <cstdint>
#include <string>

namespace ara::per {

// One value of the key-value storage: bool, unsigned 8-, 16- or 32-bit, or
// text (any bytes). A default KvsType is the answer for a key that is absent.
class KvsType {
public:
    enum class Type : std::uint8_t { kNotFound, kBoolean, kUInt8, kUInt16, kUInt32, kString };
    enum class Status : int { kSuccess = 0, kNotFound = 1 };

    KvsType() = default;
    explicit KvsType(bool value);
    explicit KvsType(std::uint8_t value);
    explicit KvsType(std::uint16_t value);
    explicit KvsType(std::uint32_t value);
    explicit KvsType(std::string value);
    // Without it a string literal would become a bool.
    explicit KvsType(const char* value);

    // 0 (kSuccess) when the key was found.
    int GetStatus() const;
    Type GetType() const { return m_type; }

    // Each reader throws ExceptionLogicError for a value of another type.
    bool GetBool() const;
    // Any of the three unsigned widths.
    std::uint32_t GetUInt() const;
    std::string GetString() const;

    bool operator==(const KvsType& other) const;
    bool operator!=(const KvsType& other) const { return !(*this == other); }

private:
    Type m_type = Type::kNotFound;
    std::uint32_t m_number = 0;
    std::string m_text;
};

}  // namespace ara::per
