#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// Keys of the shared element map.
enum class PNC_ELEMENT_TYPE : std::uint8_t {
    E_PNC_ET_AuthenticationTimerSubject = 1,
    E_PNC_ET_ContractsCertificatesHandler = 2,
    E_PNC_ET_StateMachineAuthentication = 3,
};

}  // namespace pnc::pnc_utilities
