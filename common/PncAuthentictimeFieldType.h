#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The field of the AuthenticTime service that its client reads; it keys the
// client's field object and selects the field in the proxy wrapper.
enum class PNC_AUTHENTICTIME_FIELD_TYPE : std::uint8_t {
    E_PNC_AUTHTIME_FT_Times = 0,
};

}  // namespace pnc::pnc_utilities
