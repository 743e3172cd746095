#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The outcome of reading a root CA container. The installation treats every
// value but E_RBC_PS_Ok alike.
enum class ROOTCA_BRANT_CONTAINER_PROCESSING_STATUS : std::uint8_t {
    E_RBC_PS_Ok = 0,
    E_RBC_PS_InvalidContainer = 2,  // not three parts, or the header failed a check
    E_RBC_PS_InvalidPayload = 3,
    E_RBC_PS_InvalidSignature = 5,
};

}  // namespace pnc::pnc_utilities
