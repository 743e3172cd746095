#pragma once

#include <type_traits>

namespace rin::com::cpp_binding {

// Whether a field description (nested FieldType, Get, Notify and maybe Set) has a setter.
template <typename Field, typename = void>
struct Has_setter : std::false_type {};
template <typename Field>
struct Has_setter<Field, std::void_t<typename Field::Set>> : std::true_type {};

}  // namespace rin::com::cpp_binding
