#pragma once

#include <cstdint>

namespace pnc::pnc_utilities::cryptolib_objects {

// The object kind selector of the contract label lists.
enum ECryptolibObjectType : std::uint8_t {
    E_COT_Certificate = 2,
    E_COT_PrivateKey = 3,
};

}  // namespace pnc::pnc_utilities::cryptolib_objects
