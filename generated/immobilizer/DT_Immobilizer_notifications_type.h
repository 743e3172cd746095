#pragma once

#include <cstdint>

namespace orvel::services::immobilizer::datatypes {

// The kind of an immobilizer notification, carried in 32 bits; the system
// interprets none of its values.
enum class DT_Immobilizer_notifications_type : std::uint32_t {};

}  // namespace orvel::services::immobilizer::datatypes
