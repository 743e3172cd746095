#pragma once

#include <cstdint>

namespace orvel::services::plugandchargetreladapter::datatypes {

// Outcome of an unknown root CA certificate report, carried in 32 bits:
// 0 processed, 1 not processed.
enum class DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode : std::uint32_t {};

}  // namespace orvel::services::plugandchargetreladapter::datatypes
