#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The vehicle data that a query reads.
enum VEHICLE_ELEMENT_TYPE : std::uint8_t {
    E_VEH_Certificate = 1,
    E_VEH_PrivateKey = 2,
};

}  // namespace pnc::pnc_utilities
