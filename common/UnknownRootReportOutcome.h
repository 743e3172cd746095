#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// What became of an unknown root CA certificate report on the zorn side: the
// result of routine E_CRAT_UnknownRootCertificateReport.
enum class UNKNOWN_ROOT_REPORT_OUTCOME : std::uint8_t {
    // To be kept but not stored (or nobody takes reports): the reporter asks again.
    E_URRO_NotStored = 0,
    // Published and stored.
    E_URRO_Stored = 1,
    // The reporting settings exclude its kind: nothing to keep.
    E_URRO_Excluded = 2,
};

}  // namespace pnc::pnc_utilities
