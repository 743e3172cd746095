#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// Key of the vehicle CSR option map: subject attributes and key usages.
enum ACT_CREATE_VEH_CSR_OPTION_TYPE : std::uint8_t {
    E_CSR_OPT_COMMON_NAME = 0,
    E_CSR_OPT_COUNTRY = 1,
    E_CSR_OPT_ORGANIZATION = 2,
    E_CSR_OPT_ORGANIZATIONAL_UNIT = 3,
    E_CSR_OPT_LOCALITY = 4,
    E_CSR_OPT_STATE = 5,
    E_CSR_OPT_SERIAL_NUMBER = 6,
    E_CSR_OPT_EMAIL_ADDRESS = 7,
    E_CSR_OPT_DOMAIN_COMPONENT = 16,
    E_CSR_OPT_KU_DIGITAL_SIGNATURE = 18,
    E_CSR_OPT_KU_NON_REPUDIATION = 19,
    E_CSR_OPT_KU_KEY_AGREEMENT = 22,
};

}  // namespace pnc::pnc_utilities
