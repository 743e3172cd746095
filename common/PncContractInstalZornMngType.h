#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The outcome of a contract installation as the contract element shows it.
// Any value above CONTR_INST_PRESENT counts as CONTR_INST_FAILED_GENERIC.
enum PNC_CONTRACT_INSTAL_ZORN_MNG_TYPE : std::uint8_t {
    CONTR_INST_FAILED_CPS_CHAIN = 0,
    CONTR_INST_FAILED_SIGNATURE = 1,
    CONTR_INST_FAILED_DECRYPT_PK = 2,
    CONTR_INST_FAILED_CONTR_CHAIN = 3,
    CONTR_INST_FAILED_GENERIC = 4,
    CONTR_INST_PRESENT = 5,
};

}  // namespace pnc::pnc_utilities
