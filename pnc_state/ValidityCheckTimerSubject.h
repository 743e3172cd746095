#pragma once

#include <chrono>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/CPnCFacadeComponent.h"
#include "app/CyclicTimer.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "pnc_state/IValidityTimerObserver.h"
#include "pnc_state/ValidityCheckTimerSubjectInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_validity_check_timer {

// Has the installed credentials re-evaluated once a period (component kind
// 10): the PnC state machine gets the cyclic check, then the observers are
// told. Run tells the observers once, without the check.
//
// Lock order on the timer thread: the timer's own mutex, the callback mutex,
// the state machine's locks, then the observer mutex with the observers'
// locks inside. Stop waits for a running callback, so neither an observer nor
// the state machine may call it.
class ValidityCheckTimerSubject : public pnc::CPnCFacadeComponent, public ValidityCheckTimerSubjectInterface {
public:
    static constexpr std::chrono::seconds kValidityCheckPeriod{86400};

    explicit ValidityCheckTimerSubject(std::chrono::milliseconds period = kValidityCheckPeriod);
    // Stops the timer and joins its thread.
    ~ValidityCheckTimerSubject() override;

    void Run() override;
    // The timer stays stopped: a later Run tells the observers once more and
    // checks no more.
    void Stop() override;
    void InitComponentsFactory() override;
    // Kind 3, the PnC state machine, receives the cyclic check.
    void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

    bool RegisterObs(std::shared_ptr<IValidityTimerObserver> observer) override;
    void UnregisterObs(std::shared_ptr<IValidityTimerObserver> observer) override;

private:
    void CheckCrtAvailability();
    void NotifyAllTheObservers();
    void StartTimer();
    void StopTimer();
    void StopThread();

    std::function<void()> CheckCrtValidityAndNotifySubscribers;
    const std::chrono::milliseconds m_period;
    ara::log::Logger& m_logger;
    std::shared_ptr<pnc_sm_pnc::CStateMachinePnCIntf> m_sm;
    std::forward_list<std::shared_ptr<IValidityTimerObserver>> m_observers;
    std::thread m_timer_thread;
    std::mutex m_callback_mutex;
    std::mutex m_observer_mutex;
    std::unique_ptr<pnc::pnc_common::pnc_cyclic_timer::CyclicTimer> m_vd_timer;
};

}  // namespace pnc::pnc_service::pnc_validity_check_timer
