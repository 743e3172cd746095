#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/serialization/Serialization_error.h"
#include "platform/com/serialization/Tlv_tag.h"
#include "platform/com/serialization/Wire_type.h"
#include "platform/com/serialization/detail/Type_traits.h"

namespace rin::com::someip::serialization {

// Writes SOME/IP payloads, big-endian: base types at their width; strings,
// byte vectors, vectors, arrays and maps behind a length field that counts
// their bytes; TLV records (types with get_tlv_tags) behind a length field,
// each present member as its tag and value, absent members not at all; fixed
// records (types with visit but no tags) member after member, nothing else.
class Serializer {
public:
    void WriteUint8(std::uint8_t value);
    void WriteBytes(const std::uint8_t* data, std::size_t size);

    // Reserves a length field of `size` bytes (1, 2 or 4) and returns its position.
    std::size_t BeginLengthField(std::size_t size);
    // Fills in the number of bytes written since the field. Throws Serialization_error
    // "Calculated record length does not fit into configured length field" when it does not fit.
    void EndLengthField(std::size_t position, std::size_t size);

    // Appends `value`; a length field in front of it has `lengthFieldSize` bytes.
    // Throws Serialization_error when a length does not fit or a tag's wire type does not match its member.
    template <typename T>
    void Write(const T& value, std::size_t lengthFieldSize = kConfiguredLengthFieldSize);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    void WriteInteger(std::uint64_t value, std::size_t size);
    template <typename Record>
    void WriteTlvRecord(const Record& record, std::size_t lengthFieldSize);
    template <typename Member>
    void WriteTlvMember(const Member& member, const Tlv_tag& tag);

    std::vector<std::uint8_t> m_bytes;
};

template <typename T>
void Serializer::Write(const T& value, std::size_t lengthFieldSize) {
    if constexpr (std::is_same_v<T, bool>) {
        WriteUint8(value ? 1 : 0);
    } else if constexpr (std::is_enum_v<T>) {
        Write(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        WriteInteger(static_cast<std::uint64_t>(value), sizeof(T));
    } else if constexpr (detail::kIsByteSequence<T>) {
        const std::size_t position = BeginLengthField(lengthFieldSize);
        WriteBytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
        EndLengthField(position, lengthFieldSize);
    } else if constexpr (detail::Is_vector<T>::value || detail::Is_std_array<T>::value) {
        const std::size_t position = BeginLengthField(lengthFieldSize);
        for (const auto& element : value) {
            Write(element);
        }
        EndLengthField(position, lengthFieldSize);
    } else if constexpr (detail::Is_map<T>::value) {
        const std::size_t position = BeginLengthField(lengthFieldSize);
        for (const auto& [key, mapped] : value) {
            Write(key);
            Write(mapped);
        }
        EndLengthField(position, lengthFieldSize);
    } else if constexpr (detail::kIsTlvRecord<T>) {
        WriteTlvRecord(value, lengthFieldSize);
    } else if constexpr (detail::kIsFixedRecord<T>) {
        auto writeMember = [this](const auto& member) { this->Write(member); };
        value.visit(writeMember);
    } else {
        static_assert(detail::kAlwaysFalse<T>, "this type has no SOME/IP serialisation");
    }
}

template <typename Record>
void Serializer::WriteTlvRecord(const Record& record, std::size_t lengthFieldSize) {
    const std::size_t position = BeginLengthField(lengthFieldSize);
    auto writeMember = [this](const auto& member, const Tlv_tag& tag) { this->WriteTlvMember(member, tag); };
    record.visit(writeMember);
    EndLengthField(position, lengthFieldSize);
}

template <typename Member>
void Serializer::WriteTlvMember(const Member& member, const Tlv_tag& tag) {
    if constexpr (detail::Is_optional<Member>::value) {
        if (member.has_value()) {
            WriteTlvMember(*member, tag);
        }
    } else {
        if constexpr (detail::kIsBaseType<Member>) {
            if (tag.WireType() != detail::BaseWireType<Member>()) {
                throw Serialization_error("TLV tag of data id " + std::to_string(tag.DataId()) +
                                          " does not match the width of its member");
            }
        } else if (!IsComplex(tag.WireType())) {
            throw Serialization_error("TLV tag of data id " + std::to_string(tag.DataId()) +
                                      " gives a base wire type to a complex member");
        }
        WriteUint8(tag.High());
        WriteUint8(tag.Low());
        Write(member, WireTypeSize(tag.WireType()));
    }
}

}  // namespace rin::com::someip::serialization
