#pragma once

#include <chrono>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/CPnCFacadeComponent.h"
#include "app/VariableCyclicTimer.h"
#include "pnc_state/AuthentictimeMonitorObserverIntf.h"
#include "pnc_state/AuthentictimeMonitorSubjectIntf.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::authentictime_monitor {

// Watches whether authentic time can be had (component kind 13). When that
// changes: on arrival the PnC state machine gets the cyclic check first, then
// the observers of the new situation are told, then the polling period
// switches (short while time is missing, long while it is there).
//
// Lock order inside a check: the check mutex, then one after the other the
// info dispatcher's, the state machine's and the observer mutex (with the
// observers' locks inside). The timer runs the check with its own mutex held,
// and its Stop and SwitchInterval, called from another thread, wait for a
// running check: neither is ever called here with a lock the check takes.
class AuthentictimeMonitor : public pnc::CPnCFacadeComponent, public AuthentictimeMonitorSubjectIntf {
public:
    static constexpr std::chrono::milliseconds kTimeMissingPeriod{10000};
    static constexpr std::chrono::milliseconds kTimeAvailablePeriod{120000};

    // The starting situation is the info dispatcher's first reading.
    explicit AuthentictimeMonitor(std::chrono::milliseconds time_missing_period = kTimeMissingPeriod,
                                  std::chrono::milliseconds time_available_period = kTimeAvailablePeriod);
    // Stops the timer and joins its thread.
    ~AuthentictimeMonitor() override;

    void EndAllStuff() override;
    // Starts polling; after a Stop it resumes.
    void Run() override;
    void Stop() override;
    // Ends the dispatcher's initial phase and runs the first check here.
    void InitComponentsFactory() override;
    // Kind 3, the PnC state machine, receives the cyclic check.
    void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

    void RegisterObserver(EAuthentictimeEventType event_type,
                          std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) override;
    void UnregisterObserver(EAuthentictimeEventType event_type,
                            std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) override;
    void UnregisterObserver(std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) override;
    void UnregisterObservers() override;

private:
    using ObserverList = std::forward_list<std::shared_ptr<AuthentictimeMonitorObserverIntf>>;

    void CheckAuthentictimeAvailabilityCallback();
    void CheckAuthentictimeAvailability();
    void TriggerCheckForCrtValidity();
    void NotifyObserversEvent(EAuthentictimeEventType event_type);
    void SwitchTimerInterval(EAuthentictimeEventType event_type);
    // Observer mutex held.
    bool ObserverIsRegisteredForEvent(EAuthentictimeEventType event_type,
                                      const std::shared_ptr<AuthentictimeMonitorObserverIntf>& observer) const;

    std::function<void()> m_check_callback;
    std::unordered_map<EAuthentictimeEventType, ObserverList> m_observers;
    const std::chrono::milliseconds m_time_missing_period;
    const std::chrono::milliseconds m_time_available_period;
    std::unique_ptr<pnc::pnc_common::pnc_var_cyclic_timer::VariableCyclicTimer> m_vc_timer;
    std::thread m_timer_thread;
    std::mutex m_observer_mutex;
    std::mutex m_check_mutex;
    // Both under the check mutex.
    EAuthentictimeEventType m_availability;
    bool m_changed = false;
    std::shared_ptr<pnc_sm_pnc::CStateMachinePnCIntf> m_pnc_sm_intf;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::authentictime_monitor
