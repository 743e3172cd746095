#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// What a credential element is; selects the store part that answers a label
// or presence query. Token labels of the trust anchor begin with "1_", all
// others with "5_".
enum AUTH_CATEGORY_ELEMENT_TYPE : std::uint8_t {
    E_ACET_InitTrustAnchor = 1,
    E_ACET_V2GRootCA = 2,
    E_ACET_PERootCA = 3,
    E_ACET_Contract = 4,
    E_ACET_Vehicle = 5,
};

}  // namespace pnc::pnc_utilities
