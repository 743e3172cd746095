#pragma once

#include <cstdint>

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events {

// An event as the PnC state machine's ProcessEvent takes it.
class CStateMachinePnCEventIntf {
public:
    virtual ~CStateMachinePnCEventIntf() = default;
    // 1 internal, 2 external; the state machine processes only external events.
    virtual std::uint8_t GetEvGroupType() const = 0;
    virtual std::uint8_t GetEventTypeT() const = 0;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events
