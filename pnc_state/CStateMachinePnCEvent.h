#pragma once

#include <cstdint>

#include "pnc_state/CStateMachinePnCEventIntf.h"
#include "pnc_state/CStateMachinePnCExternalEvent.h"
#include "pnc_state/CStateMachinePnCInternalEvent.h"

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events {

// An event built from one value of its enumeration; owns its payload.
template <typename TPayload, typename TEvent>
class CStateMachinePnCEvent final : public CStateMachinePnCEventIntf {
public:
    explicit CStateMachinePnCEvent(TEvent event) : m_payload(event) {}

    std::uint8_t GetEvGroupType() const override { return m_payload.GetGroup(); }
    std::uint8_t GetEventTypeT() const override { return m_payload.GetEventId(); }

private:
    const TPayload m_payload;
};

// What every sender builds.
using CStateMachinePnCExternalEventT =
    CStateMachinePnCEvent<CStateMachinePnCExternalEvent, CStateMachinePnCExternalEvent::ESMPncExternalEvent>;
// Built only inside the state machine.
using CStateMachinePnCInternalEventT =
    CStateMachinePnCEvent<CStateMachinePnCInternalEvent, CStateMachinePnCInternalEvent::ESMPncInternalEvent>;

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events
