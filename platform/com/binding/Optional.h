#pragma once

#include <optional>

namespace nuva::com {

// An optional member of a service data type: absent members are not sent.
template <typename T>
using optional = std::optional<T>;

}  // namespace nuva::com
