#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The six elements of the initial trust anchor; token labels 1_10 to 1_15.
enum INIT_TRUST_ANCH_ELEMENT_KEY_ID : std::uint8_t {
    E_ITA_KEY_ID_ECU_PK = 10,
    E_ITA_KEY_ID_ECUBaseCrt = 11,
    E_ITA_KEY_ID_OEMRootCACrt_1 = 12,  // 12 and 13 are alternative CA roots
    E_ITA_KEY_ID_OEMRootCACrt_2 = 13,
    E_ITA_KEY_ID_PKI_CUIM_Crt = 14,
    E_ITA_KEY_ID_PKI_CUID_Crt = 15,
};

}  // namespace pnc::pnc_utilities
