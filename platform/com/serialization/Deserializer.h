#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/serialization/Serialization_error.h"
#include "platform/com/serialization/Tlv_struct_reader.h"
#include "platform/com/serialization/Tlv_tag.h"
#include "platform/com/serialization/Wire_type.h"
#include "platform/com/serialization/detail/Type_traits.h"

namespace rin::com::someip::serialization {

// Reads SOME/IP payloads written as Serializer writes them. Every length
// field is checked against the bytes left before anything is allocated.
// Reading past the end throws std::out_of_range "Read beyond the end of the
// data buffer"; other malformed input throws Serialization_error.
class Deserializer {
public:
    Deserializer(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit Deserializer(const std::vector<std::uint8_t>& bytes) : Deserializer(bytes.data(), bytes.size()) {}

    std::uint8_t ReadUint8();
    std::uint16_t ReadUint16();
    std::uint32_t ReadUint32();
    std::uint64_t ReadUint64();
    // The next `count` bytes, which stay owned by the caller's buffer.
    const std::uint8_t* ReadBytes(std::size_t count);
    void Skip(std::size_t count);

    // Reads a length field of `size` bytes and checks it against the bytes left.
    std::size_t ReadLength(std::size_t size);
    // A reader over the bytes that a length field of `size` bytes announces; this reader moves past them.
    Deserializer ReadSection(std::size_t lengthFieldSize);

    std::size_t Remaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position == m_size; }

    // Reads a value of type T; a length field in front of it has `lengthFieldSize` bytes.
    template <typename T>
    void Read(T& value, std::size_t lengthFieldSize = kConfiguredLengthFieldSize);

private:
    std::uint64_t ReadInteger(std::size_t size);
    void Require(std::size_t count) const;
    template <typename Sequence>
    void ReadElements(Sequence& sequence, std::size_t lengthFieldSize);
    template <typename Record>
    void ReadTlvRecord(Record& record, std::size_t lengthFieldSize);
    template <typename Member>
    void ReadTlvValue(Member& member, const Tlv_tag& declared, Wire_type received);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

template <typename T>
void Deserializer::Read(T& value, std::size_t lengthFieldSize) {
    if constexpr (std::is_same_v<T, bool>) {
        // Only bit 0 carries the flag.
        value = (ReadUint8() & 0x01) != 0;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        Read(raw);
        value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        value = static_cast<T>(ReadInteger(sizeof(T)));
    } else if constexpr (detail::kIsByteSequence<T>) {
        Deserializer section = ReadSection(lengthFieldSize);
        const std::size_t size = section.Remaining();
        const auto* bytes = reinterpret_cast<const typename T::value_type*>(section.ReadBytes(size));
        value.assign(bytes, bytes + size);
    } else if constexpr (detail::Is_vector<T>::value) {
        value.clear();
        ReadElements(value, lengthFieldSize);
    } else if constexpr (detail::Is_std_array<T>::value) {
        Deserializer section = ReadSection(lengthFieldSize);
        for (auto& element : value) {
            section.Read(element);
        }
        if (!section.AtEnd()) {
            throw Serialization_error("Array of " + std::to_string(value.size()) + " elements has a length field of " +
                                      std::to_string(section.m_size) + " bytes");
        }
    } else if constexpr (detail::Is_map<T>::value) {
        value.clear();
        Deserializer section = ReadSection(lengthFieldSize);
        while (!section.AtEnd()) {
            typename T::key_type key{};
            typename T::mapped_type mapped{};
            section.Read(key);
            section.Read(mapped);
            value[std::move(key)] = std::move(mapped);
        }
    } else if constexpr (detail::kIsTlvRecord<T>) {
        ReadTlvRecord(value, lengthFieldSize);
    } else if constexpr (detail::kIsFixedRecord<T>) {
        auto readMember = [this](auto& member) { this->Read(member); };
        value.visit(readMember);
    } else {
        static_assert(detail::kAlwaysFalse<T>, "this type has no SOME/IP deserialisation");
    }
}

template <typename Sequence>
void Deserializer::ReadElements(Sequence& sequence, std::size_t lengthFieldSize) {
    Deserializer section = ReadSection(lengthFieldSize);
    while (!section.AtEnd()) {
        const std::size_t before = section.m_position;
        typename Sequence::value_type element{};
        section.Read(element);
        if (section.m_position == before) {
            // An element that takes no bytes would repeat without end.
            throw Serialization_error("Vector element takes no bytes");
        }
        sequence.push_back(std::move(element));
    }
}

template <typename Record>
void Deserializer::ReadTlvRecord(Record& record, std::size_t lengthFieldSize) {
    Deserializer section = ReadSection(lengthFieldSize);
    record = Record{};
    Tlv_struct_reader reader(Record::get_tlv_tags(), section);
    while (const auto match = reader.Next()) {
        std::size_t index = 0;
        auto readMember = [&](auto& member, const Tlv_tag& tag) {
            if (index++ == match->member) {
                section.ReadTlvValue(member, tag, match->wireType);
            }
        };
        record.visit(readMember);
    }
}

template <typename Member>
void Deserializer::ReadTlvValue(Member& member, const Tlv_tag& declared, Wire_type received) {
    if constexpr (detail::Is_optional<Member>::value) {
        member.emplace();
        ReadTlvValue(*member, declared, received);
    } else if constexpr (detail::kIsBaseType<Member>) {
        if (received != detail::BaseWireType<Member>()) {
            throw Serialization_error("TLV tag of data id " + std::to_string(declared.DataId()) +
                                      " does not match the width of its member");
        }
        Read(member);
    } else {
        Read(member, WireTypeSize(received));
    }
}

}  // namespace rin::com::someip::serialization
