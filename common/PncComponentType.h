#pragma once

#include <cstdint>

namespace pnc::pnc_utilities {

// Keys of the component map: one value per long-lived component of the process.
enum class PNC_COMPONENT_TYPE : std::uint8_t {
    E_PNC_CT_AuthenticationService = 1,
    E_PNC_CT_TrelAdapterClient = 2,
    E_PNC_CT_StateMachinePnC = 3,
    E_PNC_CT_ZornManager = 4,
    E_PNC_CT_Persistence = 5,
    E_PNC_CT_DiagInterface = 6,
    E_PNC_CT_ContainerHandler = 7,
    E_PNC_CT_ImmobilizerClient = 8,
    E_PNC_CT_AuthentictimeClient = 9,
    E_PNC_CT_ValidityCheckTimer = 10,
    E_PNC_CT_PrivacysetupClient = 11,
    E_PNC_CT_PrivacyModeMediator = 12,
    E_PNC_CT_AuthentictimeMonitor = 13,
};

}  // namespace pnc::pnc_utilities
