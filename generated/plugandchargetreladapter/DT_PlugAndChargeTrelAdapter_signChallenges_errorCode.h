#pragma once

#include <cstdint>

namespace orvel::services::plugandchargetreladapter::datatypes {

// Outcome of a challenge signature, carried in 32 bits: 0 signed, 1 not signed.
enum class DT_PlugAndChargeTrelAdapter_signChallenges_errorCode : std::uint32_t {};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
