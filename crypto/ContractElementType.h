#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The four token objects of a contract slot.
enum CONTRACT_ELEMENT_TYPE : std::uint8_t {
    E_CONTR_MoSubCa1Crt = 1,
    E_CONTR_MoSubCa2Crt = 2,
    E_CONTR_ContractCrt = 3,
    E_CONTR_PrivateKey = 4,
};

}  // namespace pnc::pnc_utilities
