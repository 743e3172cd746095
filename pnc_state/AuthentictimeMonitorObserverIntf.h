#pragma once

#include <cstdint>

namespace pnc::pnc_service::authentictime_monitor {

// Told when authentic time becomes available or is lost; called on the
// monitor's thread under its observer lock, so it must not register or
// unregister observers.
class AuthentictimeMonitorObserverIntf {
public:
    enum class EAuthentictimeEventType : std::uint8_t {
        EAuthentictimeEvent_Available = 0,
        EAuthentictimeEvent_NotAvailable = 1,
    };

    virtual ~AuthentictimeMonitorObserverIntf() = default;
    virtual void AuthentictimeMonitorUpdate(EAuthentictimeEventType event_type) = 0;
};

using EAuthentictimeEventType = AuthentictimeMonitorObserverIntf::EAuthentictimeEventType;

}  // namespace pnc::pnc_service::authentictime_monitor
