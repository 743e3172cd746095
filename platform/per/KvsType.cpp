/*
 * Stores a value as a type tag with either a number or a text. Booleans and the three unsigned
 * widths share m_number, so the tag alone tells them apart, and each reader checks it before
 * touching its field.
 */
#include "platform/per/KvsType.h"

#include "platform/per/ExceptionLogicError.h"

namespace ara::per {

KvsType::KvsType(bool value) : m_type(Type::kBoolean), m_number(value ? 1 : 0) {}
KvsType::KvsType(std::uint8_t value) : m_type(Type::kUInt8), m_number(value) {}
KvsType::KvsType(std::uint16_t value) : m_type(Type::kUInt16), m_number(value) {}
KvsType::KvsType(std::uint32_t value) : m_type(Type::kUInt32), m_number(value) {}
KvsType::KvsType(std::string value) : m_type(Type::kString), m_text(std::move(value)) {}
// The pointer must not be null, and the text ends at the first zero byte; pass a std::string for
// bytes that may contain one.
KvsType::KvsType(const char* value) : KvsType(std::string(value)) {}

int KvsType::GetStatus() const {
    return static_cast<int>(m_type == Type::kNotFound ? Status::kNotFound : Status::kSuccess);
}

bool KvsType::GetBool() const {
    if (m_type != Type::kBoolean) {
        throw ExceptionLogicError(m_type == Type::kNotFound ? "no value for the key" : "the value is not a bool");
    }
    return m_number != 0;
}

std::uint32_t KvsType::GetUInt() const {
    // A boolean is refused although it uses the same field.
    if (m_type != Type::kUInt8 && m_type != Type::kUInt16 && m_type != Type::kUInt32) {
        throw ExceptionLogicError(m_type == Type::kNotFound ? "no value for the key"
                                                            : "the value is not an unsigned integer");
    }
    return m_number;
}

std::string KvsType::GetString() const {
    if (m_type != Type::kString) {
        throw ExceptionLogicError(m_type == Type::kNotFound ? "no value for the key" : "the value is not text");
    }
    return m_text;
}

bool KvsType::operator==(const KvsType& other) const {
    // The type counts: 7 stored as 8-bit differs from 7 stored as 16-bit. Two absent values are
    // equal.
    return m_type == other.m_type && m_number == other.m_number && m_text == other.m_text;
}

}  // namespace ara::per
