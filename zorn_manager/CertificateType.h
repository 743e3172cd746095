#pragma once

#include <cstdint>

namespace pnc::pnc_service::ucr {

// The kind of root CA certificate that a charge point presented. A report
// may carry any other number; the reporter refuses those.
enum class CertificateType : std::uint8_t {
    V2G_ROOT = 0,
    PE_ROOT = 1,
};

}  // namespace pnc::pnc_service::ucr
