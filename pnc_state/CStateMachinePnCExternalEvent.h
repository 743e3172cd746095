#pragma once

#include <cstdint>

#include "pnc_state/CStateMachinePnCEventGroup.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events {

// What other components tell the PnC state machine. Ids 5 and 7 to 11 have no
// sender; the state machine treats them, like 1 to 4 and 6, as a change of the
// installed credentials.
class CStateMachinePnCExternalEvent : public CStateMachinePnCEventGroup {
public:
    enum class ESMPncExternalEvent : std::uint8_t {
        ESMPncExtEvent_NewVehicleCertifInstalled = 1,
        ESMPncExtEvent_RootCaCertifInstalled = 2,
        ESMPncExtEvent_ContractCertifInstalled = 3,
        ESMPncExtEvent_VehicleCertifDeleted = 4,
        ESMPncExtEvent_ContractCertifDeleted = 6,
        ESMPncExtEvent_PncActivationChanged = 12,       // sent by SetPnCActive itself
        ESMPncExtEvent_CrtAvailabilityCyclicCheck = 13,  // refreshes every credential group first
        ESMPncExtEvent_FactoryReset = 14,                // sent by the installed factory-reset routine
        ESMPncExtEvent_PrivacyModeChanged = 15,          // sent by PrivacyModeUpdate
    };

    explicit CStateMachinePnCExternalEvent(ESMPncExternalEvent event)
        : CStateMachinePnCEventGroup(ESMPncEvGroup_External, static_cast<std::uint8_t>(event)) {}
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events
