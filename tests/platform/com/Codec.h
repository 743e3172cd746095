#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"

namespace pnc::test_service {

// The value's payload bytes as the serializer writes them.
template <typename T>
std::vector<std::uint8_t> Encode(const T& value) {
    rin::com::someip::serialization::Serializer writer;
    writer.Write(value);
    return writer.TakeBytes();
}

// The value the deserializer reads from the bytes; throws what it throws.
template <typename T>
T Decode(const std::vector<std::uint8_t>& bytes) {
    T value{};
    rin::com::someip::serialization::Deserializer reader(bytes);
    reader.Read(value);
    return value;
}

}  // namespace pnc::test_service
