#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The environment of a root CA certificate. E_CET_V2G_or_PE is understood only
// by the queries whether at least one root CA is valid or installed; every
// other operation treats it like any value outside V2G and PE.
enum ECertificateEnvironmetType : std::uint8_t {
    E_CET_V2G = 1,  // the public charging infrastructure
    E_CET_PE = 2,   // a private environment
    E_CET_V2G_or_PE = 3,
};

}  // namespace pnc::pnc_utilities
