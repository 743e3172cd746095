#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// The fields of the Immobilizer service that its client consumes; they key the
// client's field objects and select the field in every proxy wrapper operation.
enum class PNC_IMMOBILIZER_FIELD_TYPE : std::uint8_t {
    E_PNC_IMMO_FT_Info = 0,
    E_PNC_IMMO_FT_Notifications = 1,
};

}  // namespace pnc::pnc_utilities
