#pragma once

#include <memory>

#include "pnc_state/AuthentictimeMonitorObserverIntf.h"

namespace pnc::pnc_service::authentictime_monitor {

// One observer list per event type; the newest registration is told first.
// Observers are compared by object.
class AuthentictimeMonitorSubjectIntf {
public:
    virtual ~AuthentictimeMonitorSubjectIntf() = default;
    // Ignored when the observer is already registered for the type.
    virtual void RegisterObserver(EAuthentictimeEventType event_type,
                                  std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) = 0;
    virtual void UnregisterObserver(EAuthentictimeEventType event_type,
                                    std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) = 0;
    // From the lists of every type.
    virtual void UnregisterObserver(std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) = 0;
    virtual void UnregisterObservers() = 0;
};

}  // namespace pnc::pnc_service::authentictime_monitor
