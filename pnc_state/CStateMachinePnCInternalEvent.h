/*
 * Wraps an internal step's number as an event payload, using the same group-and-id form as
 * external events.
 */
#pragma once

#include <cstdint>

#include "pnc_state/CStateMachinePnCEventGroup.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events {

// The steps the PnC state machine raises while it handles an external event.
class CStateMachinePnCInternalEvent : public CStateMachinePnCEventGroup {
public:
    enum class ESMPncInternalEvent : std::uint8_t {
        ESMPncIntEvent_CurrentStateChanged = 1,
        ESMPncIntEvent_RecomputeState = 2,
        ESMPncIntEvent_RecomputeAttributes = 3,
        ESMPncIntEvent_AvailabilityAtrbChanged = 4,
        ESMPncIntEvent_ActivationAtrbChanged = 5,
        ESMPncIntEvent_AvailabilityOrActivationAtrbChanged = 6,
    };

    // Ids overlap between the groups: 2 is RecomputeState here but a root certificate installation
    // among the external events, so the group must be checked before the id.
    explicit CStateMachinePnCInternalEvent(ESMPncInternalEvent event)
        : CStateMachinePnCEventGroup(ESMPncEvGroup_Internal, static_cast<std::uint8_t>(event)) {}
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events
