/*
 * Polls whether authentic time can be had and passes each change on. The constructor takes the
 * starting situation, InitComponentsFactory creates the timer and makes the first check on the
 * calling thread, and Run starts a thread in which the timer repeats that check until Stop. A
 * check goes on only when the new reading differs from the stored situation; it then informs the
 * state machine if time has arrived, the observers, and last the timer. SetComponentRef has to
 * come before InitComponentsFactory, and that before Run, because the first check may already need
 * the state machine and Run needs the timer.
 */
#include "pnc_state/AuthentictimeMonitor.h"

#include <cstdint>
#include <utility>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::authentictime_monitor {
namespace {

using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
using IntervalType = pnc::pnc_common::pnc_var_cyclic_timer::VariableCyclicTimer::EVariableCyclicTimerIntervalType;
using ExternalEventId = pnc_sm_pnc::CStateMachinePnCIntf::ESMPncExternalEvent;
// These two values serve as the stored situation, as the event passed to observers and as the key
// of the observer lists.
constexpr auto kAvailable = EAuthentictimeEventType::EAuthentictimeEvent_Available;
constexpr auto kNotAvailable = EAuthentictimeEventType::EAuthentictimeEvent_NotAvailable;

}  // namespace

// Members are initialised in the order of their declaration, so the callback is built first and
// the logger reference last. This works because the lambda only captures this and reads m_logger
// when it is called, which must not happen before construction is complete.
AuthentictimeMonitor::AuthentictimeMonitor(std::chrono::milliseconds time_missing_period,
                                           std::chrono::milliseconds time_available_period)
    : m_check_callback([this] {
          RunCatching(m_logger, "AuthentictimeMonitor::CheckAuthentictimeAvailabilityCallback",
                      [this] { CheckAuthentictimeAvailabilityCallback(); });
      }),
      m_time_missing_period(time_missing_period),
      m_time_available_period(time_available_period),
      m_availability(CommonInfoDispatcher::instance().First_authentictime_availability() ? kAvailable
                                                                                        : kNotAvailable),
      m_logger(ara::log::CreateLogger("MDTP", "AuthentictimeMonitor feature")) {}

AuthentictimeMonitor::~AuthentictimeMonitor() {
    // A destroyed std::thread must not be joinable, also after an interrupted start-up.
    if (m_timer_thread.joinable()) {
        // Run creates the thread only after it has found a timer, so a joinable thread implies
        // that m_vc_timer is set. The timer is stopped before the join because the thread stays
        // inside its Start until then.
        m_vc_timer->Stop();
        m_timer_thread.join();
    }
}

// Drops the observers; the timer thread is ended by Stop or by the destructor.
void AuthentictimeMonitor::EndAllStuff() {
    CCallbackRoutineDispatcher::EndAllStuff();
    UnregisterObservers();
    m_logger.LogInfo() << "AuthentictimeMonitor::EndAllStuff - successfully!";
}

void AuthentictimeMonitor::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    m_vc_timer = std::make_unique<pnc::pnc_common::pnc_var_cyclic_timer::VariableCyclicTimer>(
        m_time_missing_period, m_time_available_period);
    m_logger.LogInfo() << "AuthentictimeMonitor::InitComponentsFactory timer initialization result: "
                       << (m_vc_timer != nullptr);
    CommonInfoDispatcher::instance().StopInitCrtValidationPhaseAuthTime();
    // A check switches the interval only on a change, so the one for the starting situation is set
    // here. No check mutex is needed for reading m_availability, as no timer thread exists yet.
    SwitchTimerInterval(m_availability);
    // If the reading has changed since the constructor took its own, this call already tells the
    // observers registered so far.
    m_check_callback();
    // Set last, since Run refuses to start until the timer exists and the first check is over.
    m_factory_done = true;
}

void AuthentictimeMonitor::Run() {
    if (m_running || !m_factory_done) {
        m_logger.LogInfo() << "AuthentictimeMonitor::Run - component already running or initialization is missed!";
        return;
    }
    if (!m_vc_timer) {
        m_logger.LogError() << "AuthentictimeMonitor::Run FAILED - m_vc_timer is NULL!";
    } else {
        // Armed for every start, so that a Stop before the thread waits is not lost.
        m_vc_timer->Arm();
        // Assigning to a joinable std::thread would terminate the program. A second start gets
        // here only after Stop has cleared m_running and joined the former thread.
        m_timer_thread = std::thread([this] {
            pnc::platform::NameThisThread("pnc-atime-mon");
            m_vc_timer->Start(m_check_callback);
        });
        m_logger.LogInfo() << "AuthentictimeMonitor::Run SUCCESSFULLY";
    }
    m_running = true;
}

// Must not be called from an observer's update on the timer thread: the thread would then wait for
// its own end. When this returns, no check is running on that thread and Run may start a new one.
void AuthentictimeMonitor::Stop() {
    m_logger.LogInfo() << "AuthentictimeMonitor::Stop() IN";
    if (!m_running) {
        m_logger.LogInfo() << "AuthentictimeMonitor::Stop() - COMPONENT ALREADY STOPPED!";
        return;
    }
    m_running = false;
    m_logger.LogInfo() << "AuthentictimeMonitor::Stop() component stopping... ";
    if (m_vc_timer) {
        m_vc_timer->Stop();
    }
    if (m_timer_thread.joinable()) {
        m_timer_thread.join();
    }
    m_logger.LogInfo() << "AuthentictimeMonitor::Stop() - COMPONENT SUCCESSFULLY STOPPED";
}

void AuthentictimeMonitor::SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                                           std::shared_ptr<CPnCFacadeComponent> component) {
    if (kind != pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC) {
        m_logger.LogInfo() << "AuthentictimeMonitor::SetComponentRef warning - comp not mapped!";
        return;
    }
    // A component of another type gives a null pointer here, which also replaces an earlier
    // reference; the event for the state machine is then logged as an error and dropped.
    m_pnc_sm_intf = std::dynamic_pointer_cast<pnc_sm_pnc::CStateMachinePnCIntf>(component);
}

// A new observer is not told the present situation, only the next change to the event type it
// registered for. To follow both arrival and loss it has to register twice, once per type.
void AuthentictimeMonitor::RegisterObserver(EAuthentictimeEventType event_type,
                                            std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    m_logger.LogInfo() << "AuthentictimeMonitor::RegisterObserver() ...try registering obs "
                       << " for the event type: " << event_type;
    if (ObserverIsRegisteredForEvent(event_type, observer)) {
        m_logger.LogInfo() << "AuthentictimeMonitor::RegisterObserver() obs already "
                           << "registered for the event type: " << event_type;
        return;
    }
    m_observers[event_type].push_front(std::move(observer));
    m_logger.LogInfo() << "AuthentictimeMonitor::RegisterObserver() obs successfully registered"
                       << " for the event type: " << event_type;
}

// Notification holds the same mutex, so this waits for a round in progress, and once it returns
// the observer gets no further update for this type.
void AuthentictimeMonitor::UnregisterObserver(EAuthentictimeEventType event_type,
                                              std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    const auto list = m_observers.find(event_type);
    if (!observer || list == m_observers.end()) {
        return;
    }
    // The parameter is the function's own shared_ptr, so the object outlives the removal of its
    // list node even if the list held the last other reference.
    list->second.remove(observer);
    m_logger.LogInfo() << "AuthentictimeMonitor::UnregisterObserver() obs successfully unregistered"
                       << " for the event type: " << event_type;
}

void AuthentictimeMonitor::UnregisterObserver(std::shared_ptr<AuthentictimeMonitorObserverIntf> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    if (!observer) {
        return;
    }
    for (auto& entry : m_observers) {
        entry.second.remove(observer);
    }
}

// Removes the lists themselves, so the next change finds no entry and is logged as having no
// observers. Removing observers singly leaves an empty list behind instead.
void AuthentictimeMonitor::UnregisterObservers() {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    m_observers.clear();
    m_logger.LogInfo() << "AuthentictimeMonitor::UnregisterObservers() - all the observers was unregistered!";
}

// One complete check. For example, with a stored NotAvailable and the default periods, a reading
// without time ends at the m_changed test; the first reading with time sends the state machine its
// event, tells the observers of Available and moves polling from 10 to 120 seconds. On a loss the
// state machine gets nothing from here.
void AuthentictimeMonitor::CheckAuthentictimeAvailabilityCallback() {
    std::lock_guard<std::mutex> lock(m_check_mutex);
    m_logger.LogInfo() << "AuthentictimeMonitor::CheckAuthentictimeAvailability IN";
    CheckAuthentictimeAvailability();
    if (!m_changed) {
        return;
    }
    // Cleared before the steps below, so one change is handled once.
    m_changed = false;
    // Validity can be judged again: every credential is re-evaluated first.
    if (m_availability == kAvailable) {
        TriggerCheckForCrtValidity();
    }
    NotifyObserversEvent(m_availability);
    SwitchTimerInterval(m_availability);
}

// Only the success of the query counts; the time value itself is discarded. Needs the check mutex,
// because it writes both m_availability and m_changed.
void AuthentictimeMonitor::CheckAuthentictimeAvailability() {
    boost::any time;
    const bool available = CommonInfoDispatcher::instance().GetInfoData(
        time, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime);
    const auto situation = available ? kAvailable : kNotAvailable;
    if (situation != m_availability) {
        m_availability = situation;
        m_changed = true;
    }
}

// CStateMachinePnC handles the event within this call, on the checking thread, so its state and
// callbacks are done before the monitor's observers hear of the arrival.
void AuthentictimeMonitor::TriggerCheckForCrtValidity() {
    if (!m_pnc_sm_intf) {
        m_logger.LogError() << "AuthentictimeMonitor::TriggerCheckForCrtValidity error - m_pnc_sm_intf or sm_ev are NULL!";
        return;
    }
    m_pnc_sm_intf->ProcessEvent(std::make_unique<pnc_sm_pnc::CStateMachinePnCIntf::ExternalEvent>(
        ExternalEventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck));
    m_logger.LogInfo() << "AuthentictimeMonitor::TriggerCheckForCrtValidity sent ev ESMPncExtEvent_CrtAvailabilityCyclicCheck";
}

void AuthentictimeMonitor::NotifyObserversEvent(EAuthentictimeEventType event_type) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    const auto list = m_observers.find(event_type);
    // No entry means that nobody has registered for this type since the lists were last cleared.
    if (list == m_observers.end()) {
        m_logger.LogInfo() << "AuthentictimeMonitor::NotifyObserversEvent() there are no observers "
                           << "registered for the event type: " << event_type;
        return;
    }
    std::uint8_t notified = 0;
    for (const auto& entry : list->second) {
        const auto observer = entry;  // alive for the call
        if (observer) {
            observer->AuthentictimeMonitorUpdate(event_type);
            ++notified;
        } else {
            m_logger.LogInfo() << "AuthentictimeMonitor::NotifyObserversEvent() founded a NULL observer "
                               << "registered for this event type: " << event_type;
        }
    }
    m_logger.LogInfo() << "AuthentictimeMonitor::NotifyObserversEvent() notified " << notified
                       << " observers, for the event type: " << event_type;
}

// Called with the starting situation during set-up and afterwards from inside a check, that is, on
// the timer's own thread once polling runs.
void AuthentictimeMonitor::SwitchTimerInterval(EAuthentictimeEventType event_type) {
    if (!m_vc_timer) {
        m_logger.LogError() << "AuthentictimeMonitor::SwitchTimerInterval m_vc_timer is NULL!";
        return;
    }
    const bool available = event_type == kAvailable;
    const auto interval = available ? IntervalType::E_VCT_SecondInterval : IntervalType::E_VCT_FirstInterval;
    m_vc_timer->SwitchInterval(interval);
    m_logger.LogInfo() << "AuthentictimeMonitor::SwitchTimerInterval to: " << interval
                       << " - beacuse authentictime availability is: " << available;
}

// Looks up with find because operator[] would add an empty list for the type, and could not be
// used in a const method. Two null pointers also count as equal.
bool AuthentictimeMonitor::ObserverIsRegisteredForEvent(
    EAuthentictimeEventType event_type, const std::shared_ptr<AuthentictimeMonitorObserverIntf>& observer) const {
    const auto list = m_observers.find(event_type);
    if (list == m_observers.end()) {
        return false;
    }
    for (const auto& registered : list->second) {
        if (registered == observer) {
            return true;
        }
    }
    return false;
}

}  // namespace pnc::pnc_service::authentictime_monitor
