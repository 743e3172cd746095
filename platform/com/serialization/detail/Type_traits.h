#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/serialization/Tlv_tag.h"

namespace rin::com::someip::serialization::detail {

template <typename T>
struct Is_optional : std::false_type {};
template <typename T>
struct Is_optional<std::optional<T>> : std::true_type {};

template <typename T>
struct Is_vector : std::false_type {};
template <typename T, typename A>
struct Is_vector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct Is_std_array : std::false_type {};
template <typename T, std::size_t N>
struct Is_std_array<std::array<T, N>> : std::true_type {};

template <typename T>
struct Is_map : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct Is_map<std::map<K, V, C, A>> : std::true_type {};

// Types that go on the wire as a fixed number of bytes: integers, bool, enumerations.
template <typename T>
constexpr bool kIsBaseType = std::is_integral_v<T> || std::is_enum_v<T>;

// Records with a static tag table are TLV structures.
template <typename T, typename = void>
struct Has_tlv_tags : std::false_type {};
template <typename T>
struct Has_tlv_tags<T, std::void_t<decltype(T::get_tlv_tags())>> : std::true_type {};

struct Visit_probe {
    template <typename... Members>
    void operator()(Members&&...) const {}
};

// Records that only offer visit(visitor) go on the wire member after member, without tags or length.
template <typename T, typename = void>
struct Has_visit : std::false_type {};
template <typename T>
struct Has_visit<T, std::void_t<decltype(std::declval<T&>().visit(std::declval<Visit_probe&>()))>> : std::true_type {};

template <typename T>
constexpr bool kIsTlvRecord = Has_tlv_tags<T>::value;
template <typename T>
constexpr bool kIsFixedRecord = !Has_tlv_tags<T>::value && Has_visit<T>::value;

template <typename T>
constexpr bool kIsByteSequence = std::is_same_v<T, std::string> || std::is_same_v<T, std::vector<std::uint8_t>> ||
                                 std::is_same_v<T, std::vector<char>>;

template <typename T>
constexpr bool kAlwaysFalse = false;

// The wire type that a base type of this size has.
template <typename T>
constexpr Wire_type BaseWireType() {
    if constexpr (sizeof(T) == 1) {
        return Wire_type::base_8;
    } else if constexpr (sizeof(T) == 2) {
        return Wire_type::base_16;
    } else if constexpr (sizeof(T) == 4) {
        return Wire_type::base_32;
    } else {
        static_assert(sizeof(T) == 8, "base types are 1, 2, 4 or 8 bytes wide");
        return Wire_type::base_64;
    }
}

}  // namespace rin::com::someip::serialization::detail
