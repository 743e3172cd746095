/*
 * Drives a cyclic timer on a dedicated thread; each tick sends the state machine an
 * availability-check event and then calls the observers. InitComponentsFactory must come before
 * Run because it creates the timer. The state machine should be linked before Run as well: without
 * it a tick logs an error and still tells the observers. Stop first ends the timer and then joins
 * the thread, so no tick is running once it returns.
 */
#include "pnc_state/ValidityCheckTimerSubject.h"

#include <utility>

#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_validity_check_timer {

namespace {

using ExternalEventId = pnc_sm_pnc::CStateMachinePnCIntf::ESMPncExternalEvent;

}  // namespace

ValidityCheckTimerSubject::ValidityCheckTimerSubject(std::chrono::milliseconds period)
    : CheckCrtValidityAndNotifySubscribers([this] {
          // The lambda names members that are initialised after it, which is fine because it first
          // runs on the timer thread. The event goes first so that observers are called after
          // ProcessEvent has returned, and the mutex keeps two rounds from overlapping.
          RunCatching(m_logger, "ValidityCheckTimerSubject::CheckCrtValidityAndNotifySubscribers", [this] {
              std::lock_guard<std::mutex> lock(m_callback_mutex);
              CheckCrtAvailability();
              NotifyAllTheObservers();
          });
      }),
      m_period(period),
      m_logger(ara::log::CreateLogger("Val timer", "Validity timer checker")) {
    m_logger.LogInfo() << "[ValidityCheckTimerSubject] Create validity timer check";
}

ValidityCheckTimerSubject::~ValidityCheckTimerSubject() {
    // A destroyed std::thread must not be joinable, also after an interrupted start-up.
    if (m_timer_thread.joinable()) {
        StopTimer();
        StopThread();
    }
}

void ValidityCheckTimerSubject::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    m_vd_timer = std::make_unique<pnc::pnc_common::pnc_cyclic_timer::CyclicTimer>();
    m_logger.LogInfo() << "[ValidityCheckTimerSubject] Init validity timer check";
    m_factory_done = true;
}

void ValidityCheckTimerSubject::Run() {
    // Also protects the thread member: assigning a new std::thread over one that is still joinable
    // would terminate the process.
    if (m_running || !m_factory_done) {
        m_logger.LogInfo() << "ValidityCheckTimerSubject::Run() -comp is already running or missing init!";
        return;
    }
    m_running = true;
    // Happens on the caller's thread before the timer thread exists, so this round cannot overlap
    // with a tick.
    NotifyAllTheObservers();
    StartTimer();
}

void ValidityCheckTimerSubject::Stop() {
    if (!m_running) {
        m_logger.LogInfo() << "ValidityCheckTimerSubject::Stop() COMPONENT ALREADY STOPPED!";
        return;
    }
    // The timer has to end before the join, which would otherwise wait for a thread that keeps
    // cycling.
    StopTimer();
    StopThread();
    m_running = false;
    m_logger.LogInfo() << "[ValidityCheckTimerSubject] Stopped validity timer check";
}

void ValidityCheckTimerSubject::SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                                                std::shared_ptr<CPnCFacadeComponent> component) {
    if (kind != pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC) {
        return;
    }
    // A component of the wrong type leaves m_sm null. Ticks read the pointer without a lock, so
    // link the state machine before Run.
    m_sm = std::dynamic_pointer_cast<pnc_sm_pnc::CStateMachinePnCIntf>(component);
    m_logger.LogInfo() << (m_sm ? "[ValidityCheckTimerSubject] PNC machine state linked"
                                : "[ValidityCheckTimerSubject] PNC machine state is NULL");
}

bool ValidityCheckTimerSubject::RegisterObs(std::shared_ptr<IValidityTimerObserver> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    for (const auto& registered : m_observers) {
        // Null never counts as a duplicate, so each null registration adds an entry, which the
        // notification skips with a warning.
        if (observer && registered == observer) {
            m_logger.LogInfo() << "[ValidityCheckTimerSubject] Obs registred exit";
            return false;
        }
    }
    m_logger.LogInfo() << "[ValidityCheckTimerSubject] Obs registred";
    // Added at the front: registering A and then B calls B before A.
    m_observers.push_front(std::move(observer));
    m_logger.LogInfo() << "[ValidityCheckTimerSubject] Obs registred exit";
    return true;
}

void ValidityCheckTimerSubject::UnregisterObs(std::shared_ptr<IValidityTimerObserver> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    // The by-value parameter keeps the observer alive during the removal, so its destructor cannot
    // run while the list is being changed.
    m_observers.remove(observer);
}

void ValidityCheckTimerSubject::CheckCrtAvailability() {
    auto event = std::make_unique<pnc_sm_pnc::CStateMachinePnCIntf::ExternalEvent>(
        ExternalEventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck);
    if (!m_sm) {
        m_logger.LogError() << "ValidityCheckTimerSubject::CheckCrtAvailability error - m_sm or sm_ev are NULL!";
        return;
    }
    m_sm->ProcessEvent(std::move(event));
    m_logger.LogInfo() << "ValidityCheckTimerSubject::CheckCrtAvailability sent ev ESMPncExtEvent_CrtAvailabilityCyclicCheck";
}

void ValidityCheckTimerSubject::NotifyAllTheObservers() {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    for (const auto& entry : m_observers) {
        const auto observer = entry;  // alive for the call
        if (observer) {
            observer->Update();
        } else {
            m_logger.LogInfo() << "ValidityCheckTimerSubject::NotifyAllTheObservers warning - founded a NULL observer!";
        }
    }
}

void ValidityCheckTimerSubject::StartTimer() {
    if (!m_vd_timer) {
        m_logger.LogError() << "ValidityCheckTimerSubject::StartTimer FAILED - m_vd_timer is NULL!";
        return;
    }
    m_timer_thread = std::thread([this] {
        pnc::platform::NameThisThread("pnc-validity");
        // Occupies this thread until StopTimer. The default period of 86400 seconds arrives here
        // as 86,400,000 milliseconds, one day.
        m_vd_timer->Start(m_period, CheckCrtValidityAndNotifySubscribers);
    });
}

void ValidityCheckTimerSubject::StopTimer() {
    if (!m_vd_timer) {
        m_logger.LogError() << "ValidityCheckTimerSubject::StopTimer FAILED - m_vd_timer is NULL!";
        return;
    }
    m_vd_timer->Stop();
}

void ValidityCheckTimerSubject::StopThread() {
    // Not joinable when Run never got as far as creating the thread, for example without a timer.
    if (m_timer_thread.joinable()) {
        m_timer_thread.join();
    }
}

}  // namespace pnc::pnc_service::pnc_validity_check_timer
