#pragma once

#include <cstdint>

namespace pnc::pnc_utilities::cryptolib_objects {

// What a revocation removes from the token.
enum REVOCATION_DATA_TYPE : std::uint8_t {
    E_RDT_AllRootCACertificates = 1,
    E_RDT_AllContracts = 2,
    E_RDT_AllVehicleData = 3,
    E_RDT_OneContract = 4,  // with its slot index 0 to 9
    E_RDT_AllExceptInitTrustAnchor = 5,
};

}  // namespace pnc::pnc_utilities::cryptolib_objects
