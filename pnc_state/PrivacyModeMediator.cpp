/*
 * Keeps one privacy flag together with a phase that decides which inputs may change it.
 * InitComponentsFactory sets the start-up phase, and Run then either takes a connected client's
 * answer at once or serves the stored value while a timer runs on its own thread. Afterwards
 * client events and the timer's expiry enter through two stored callables: each holds the event
 * lock, lets a step decide under the data lock, and passes the decision to the observers once the
 * data lock is free. The timer, the client and the persistence must all be set before Run, since
 * the start-up step refuses to work without them.
 */
#include "pnc_state/PrivacyModeMediator.h"

#include <algorithm>
#include <utility>

#include "app/RunCatching.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_privacy_mode_mdt {
namespace {

using Phase = PrivacyModeMediator::EPrModePhase;

}  // namespace

PrivacyModeMediator::PrivacyModeMediator(std::chrono::milliseconds start_up_interval)
    : m_start_up_interval(start_up_interval), m_logger(ara::log::CreateLogger("MDTP", "PrivacyModeMediator feature")) {
    // Returns true for an event refused because of the phase and when every observer was told. It
    // returns false when the step makes no decision, for example (true, false) during the
    // interval, or when a null observer was met.
    UpdatePrModeConnStatusCltEvent = [this](bool pr_mode, bool conn) {
        bool result = false;
        bool interval_ended = false;
        {
            std::lock_guard<std::mutex> event_lock(m_event_mutex);
            // Recorded before the phase check, so that a refused delivery still counts later:
            // (false, true) arriving in the start-up phase is refused, yet the expiry can then
            // choose privacy off.
            m_clt_reported_mode = pr_mode;
            m_clt_reported_conn = conn;
            // One snapshot serves the check and the interval test below. The step moves
            // m_pr_mode_phase on, so reading it again afterwards would miss that the interval has
            // just ended and leave the timer running.
            const Phase phase = m_pr_mode_phase;
            m_logger.LogInfo() << "PrivacyModeMediator::UpdatePrModeConnStatusEvent call pr_mode = " << pr_mode
                               << " and conn = " << conn << " m_pr_mode_phase = " << PhaseName(phase);
            // Refused before the data lock is taken.
            if (phase != Phase::E_PMP_ET_StartUpIntervalPhase && phase != Phase::E_PMP_ET_AfterStartUpPhase) {
                m_logger.LogInfo() << "PrivacyModeMediator::UpdatePrModeConnStatusEvent mediator not ready yet "
                                   << "or this event is not allowed to be processed in this phase: "
                                   << PhaseName(phase);
                return true;
            }
            const Decision decision = ProcessPrMode_CltEvent(pr_mode, conn);
            interval_ended = decision.notify && phase == Phase::E_PMP_ET_StartUpIntervalPhase;
            // The event lock stays held while the observers run, so a second decision cannot
            // overtake this one on its way to them.
            result = decision.notify && NotifyObservers(decision.mode);
        }
        // The phase is past the interval, so an expiry that fires meanwhile
        // does nothing; the timer is stopped with no lock of ours held.
        if (interval_ended) {
            m_start_up_timer->Stop();
        }
        return result;
    };
    // Waits for a client event in progress. If that event ended the interval, the phase check
    // below turns the expiry away and nobody is told a second time.
    UpdatePrModeConnStatusTimeoutEvent = [this] {
        std::lock_guard<std::mutex> event_lock(m_event_mutex);
        const Phase phase = m_pr_mode_phase;
        m_logger.LogInfo() << "PrivacyModeMediator::UpdatePrModeConnStatusTimeoutEvent call"
                           << " m_pr_mode_phase = " << PhaseName(phase);
        if (phase != Phase::E_PMP_ET_StartUpIntervalPhase) {
            m_logger.LogInfo() << "PrivacyModeMediator::UpdatePrModeConnStatusTimeoutEvent is not allowed to "
                               << "be processed in this phase: " << PhaseName(phase);
            return true;
        }
        const Decision decision = ProcessPrMode_TimeoutEvent();
        return decision.notify && NotifyObservers(decision.mode);
    };
}

PrivacyModeMediator::~PrivacyModeMediator() {
    // A destroyed std::thread must not be joinable, also after an interrupted start-up.
    m_pr_mode_phase = Phase::E_PMP_ET_UnknowPhase;
    if (m_start_up_thread.joinable()) {
        // Needs no null check: the thread is created only after MissingObjects has found the timer
        // present.
        m_start_up_timer->Stop();
        m_start_up_thread.join();
    }
}

void PrivacyModeMediator::RegisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    // Compares pointers, so a null observer is stored as well, at most once; NotifyObservers skips
    // it and reports false.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(std::move(observer));
    }
}

void PrivacyModeMediator::UnregisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    const auto entry = std::find(m_observers.begin(), m_observers.end(), observer);
    if (entry != m_observers.end()) {
        m_observers.erase(entry);
    }
}

void PrivacyModeMediator::UnregisterObservers() {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    m_observers.clear();
    m_logger.LogInfo() << "PrivacyModeMediator::UnregisterObservers() - all the observers was unregistered!";
}

bool PrivacyModeMediator::GetInfo(boost::any& out, pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const {
    // A refused kind leaves `out` untouched.
    if (type != pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode) {
        m_logger.LogInfo() << "PrivacyModeMediator::GetInfo - FAILED - data type not mapped on this provider!";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_data_mutex);
    // Stores a copy as a bool, so a later decision does not change what the caller holds.
    out = m_pr_mode;
    return true;
}

void PrivacyModeMediator::EndAllStuff() {
    CCallbackRoutineDispatcher::EndAllStuff();
    UnregisterObservers();
}

void PrivacyModeMediator::InitComponentsFactory() {
    // A second pass would put the phase back to start-up and replace a timer that the interval
    // thread may still be using.
    if (m_factory_done) {
        return;
    }
    m_pr_mode_phase = Phase::E_PMP_ET_StartUpPhase;
    m_start_up_timer = std::make_unique<pnc::pnc_common::pnc_timer::CTimer>();
    m_factory_done = true;
}

void PrivacyModeMediator::Run() {
    if (m_running) {
        return;
    }
    // The phase is tested first, so a Run without InitComponentsFactory, or one after Stop, takes
    // the failure branch and leaves the mode as it was.
    if (m_pr_mode_phase == Phase::E_PMP_ET_StartUpPhase && ProcessPrMode_StartUp()) {
        m_logger.LogInfo() << "PrivacyModeMediator::Run SUCCESSFULLY start process for E_PMP_ET_StartUpPhase";
    } else {
        m_logger.LogInfo() << "PrivacyModeMediator::Run FAILED to start process for E_PMP_ET_StartUpPhase";
    }
    // Set after a failed start-up too, so that Stop still goes through its whole sequence and
    // clears the observers.
    m_running = true;
}

void PrivacyModeMediator::Stop() {
    m_logger.LogInfo() << "PrivacyModeMediator::Stop() IN";
    if (!m_running) {
        m_logger.LogInfo() << "PrivacyModeMediator::Stop() COMPONENT ALREADY STOPPED!";
        return;
    }
    m_logger.LogInfo() << "PrivacyModeMediator::Stop() component stopping... ";
    {
        // First, so that a late expiry or client event is refused.
        std::lock_guard<std::mutex> lock(m_data_mutex);
        // Under the data lock, a step in progress finishes first, and a later one sees the new
        // phase when it checks again under the same lock.
        m_pr_mode_phase = Phase::E_PMP_ET_UnknowPhase;
    }
    // Null when Run was called without InitComponentsFactory.
    if (m_start_up_timer) {
        m_start_up_timer->Stop();
    }
    // Joined after the timer is stopped, because the thread sits in the timer's Start; joining
    // first could last until the interval runs out.
    if (m_start_up_thread.joinable()) {
        m_start_up_thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_observer_mutex);
        m_observers.clear();
    }
    m_logger.LogInfo() << "PrivacyModeMediator::Stop() COMPONENT SUCCESSFULLY STOPPED";
    m_running = false;
}

void PrivacyModeMediator::SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                                          std::shared_ptr<CPnCFacadeComponent> component) {
    using pnc_utilities::PNC_COMPONENT_TYPE;
    // A component of another type leaves m_persistence null. That is noticed only when a step
    // calls MissingObjects.
    if (kind == PNC_COMPONENT_TYPE::E_PNC_CT_Persistence) {
        m_persistence =
            std::dynamic_pointer_cast<pnc::pnc_service::pnc_service_persistence::Persistence_Privacy_Interface>(
                component);
        return;
    }
    if (kind != PNC_COMPONENT_TYPE::E_PNC_CT_PrivacysetupClient) {
        m_logger.LogInfo() << "PrivacyModeMediator::SetComponentRef ERROR! comp not mapped";
        return;
    }
    m_pr_setup_clt =
        std::dynamic_pointer_cast<pnc::pnc_service::pnc_privacysetup_clt::CServicePrivacysetupCltInterface>(component);
    if (!m_pr_setup_clt) {
        m_logger.LogInfo() << "PrivacyModeMediator::SetComponentRef ERROR - m_pr_setup_clt is NULL!";
        return;
    }
    try {
        // Deliveries that come before Run are refused by the phase check but remembered. If
        // registering throws, the client reference is kept, so the start-up step can still ask it
        // for the mode.
        m_pr_setup_clt->RegisterUpdatePrModeConnStatus(UpdatePrModeConnStatusCltEvent);
    } catch (...) {
        m_logger.LogInfo() << "PrivacyModeMediator::SetComponentRef ERROR - EXCEPTION!";
    }
}

// More than a query: when something is missing it also resets phase and mode through Forbidden.
// Callers therefore hold the data lock and give up at once.
bool PrivacyModeMediator::MissingObjects(const char* step) {
    if (m_pr_setup_clt && m_persistence && m_start_up_timer) {
        return false;
    }
    m_logger.LogInfo() << step << " FAILED - exist some NULL objects during this process!";
    Forbidden(step);
    return true;
}

// Falls back to privacy on and to a phase that no step accepts, so later events no longer change
// the mode. Observers are not told; the new mode shows through GetInfo.
void PrivacyModeMediator::Forbidden(const char* step) {
    m_pr_mode_phase = Phase::E_PMP_ET_UnknowPhase;
    m_pr_mode = true;
    m_logger.LogInfo() << "PrivacyModeMediator::" << step << " FORBIDEN case was reached!";
}

bool PrivacyModeMediator::ProcessPrMode_StartUp() {
    // Armed before the interval thread exists, so that a Stop before it waits
    // is not lost, and before the data lock, which the expiry takes while the
    // timer holds its own.
    if (m_start_up_timer) {
        m_start_up_timer->Arm();
    }
    // The client is asked before the data lock is taken: it delivers its
    // events holding its own lock, and they reach the data lock.
    bool client_mode = true;
    const bool client_connected = m_pr_setup_clt && m_pr_setup_clt->GetPrivacyMode(client_mode);

    std::lock_guard<std::mutex> lock(m_data_mutex);
    m_logger.LogInfo() << "PrivacyModeMediator::ProcessPrMode_StartUp in";
    if (MissingObjects("ProcessPrMode_StartUp")) {
        return false;
    }
    if (m_pr_mode_phase != Phase::E_PMP_ET_StartUpPhase) {
        Forbidden("ProcessPrMode_StartUp");
        return false;
    }
    if (client_connected) {
        // With the client connected there is no interval: no thread is created, and client events
        // are accepted from here on.
        m_pr_mode = client_mode;
        m_pr_mode_phase = Phase::E_PMP_ET_AfterStartUpPhase;
        return true;
    }
    bool stored_mode = true;
    // A failed read counts as privacy on. With false stored, privacy off is served during the
    // interval and turns on at the expiry unless the client has reported a connection.
    m_pr_mode = m_persistence->GetOldPrivacyValue(stored_mode) ? stored_mode : true;
    // Set before the thread exists. With a very short interval the expiry could otherwise still
    // see the start-up phase, be refused, and leave the interval without an end.
    m_pr_mode_phase = Phase::E_PMP_ET_StartUpIntervalPhase;
    m_start_up_thread = std::thread([this] {
        pnc::platform::NameThisThread("pnc-privacy-up");
        // Runs on this thread until the expiry or a Stop. An exception leaving a std::thread
        // function would terminate the process, hence the RunCatching around the callable.
        m_start_up_timer->Start(m_start_up_interval, [this] {
            RunCatching(m_logger, "PrivacyModeMediator::UpdatePrModeConnStatusTimeoutEvent",
                        [this] { UpdatePrModeConnStatusTimeoutEvent(); });
        });
    });
    return true;
}

PrivacyModeMediator::Decision PrivacyModeMediator::ProcessPrMode_CltEvent(bool pr_mode, bool conn) {
    std::lock_guard<std::mutex> lock(m_data_mutex);
    m_logger.LogInfo() << "PrivacyModeMediator::ProcessPrMode_CltEvent in";
    if (MissingObjects("ProcessPrMode_CltEvent")) {
        return {};
    }
    switch (m_pr_mode_phase) {
        case Phase::E_PMP_ET_StartUpIntervalPhase:
            if (!conn) {
                return {};  // the interval keeps running
            }
            m_pr_mode = pr_mode;
            m_pr_mode_phase = Phase::E_PMP_ET_AfterStartUpPhase;
            return {true, m_pr_mode};
        case Phase::E_PMP_ET_AfterStartUpPhase:
            // A lost connection falls back to privacy on.
            m_pr_mode = conn ? pr_mode : true;
            // Told on each accepted event, even when the mode has not changed. For example,
            // (false, false) tells the observers true.
            return {true, m_pr_mode};
        // Reached when Stop changed the phase after the callable had checked it and before this
        // step got the data lock.
        default:
            return {};
    }
}

// Call it with the event lock held, since it reads the client's reported values, which that lock
// guards.
PrivacyModeMediator::Decision PrivacyModeMediator::ProcessPrMode_TimeoutEvent() {
    std::lock_guard<std::mutex> lock(m_data_mutex);
    m_logger.LogInfo() << "PrivacyModeMediator::ProcessPrMode_TimeoutEvent in";
    if (MissingObjects("ProcessPrMode_TimeoutEvent")) {
        return {};
    }
    // Client events are kept out by the event lock, so the phase can differ from the callable's
    // check when Stop came in between.
    if (m_pr_mode_phase != Phase::E_PMP_ET_StartUpIntervalPhase) {
        Forbidden("ProcessPrMode_TimeoutEvent");
        return {};
    }
    // A connected client whose delivery came before the interval began was
    // refused then; its latest word counts.
    m_pr_mode = m_clt_reported_conn ? m_clt_reported_mode : true;
    m_pr_mode_phase = Phase::E_PMP_ET_AfterStartUpPhase;
    return {true, m_pr_mode};
}

// Takes the mode by value because the data lock is already released, which lets an observer call
// GetInfo from its update. A null entry makes the result false, but the remaining observers are
// still told.
bool PrivacyModeMediator::NotifyObservers(bool mode) {
    std::lock_guard<std::mutex> lock(m_observer_mutex);
    bool all_notified = true;
    for (const auto& observer : m_observers) {
        if (!observer) {
            m_logger.LogInfo() << "PrivacyModeMediator::NotifyObservers Warning: some of the registered observers are NULL!";
            all_notified = false;
            continue;
        }
        observer->PrivacyModeUpdate(mode);
    }
    return all_notified;
}

// Without a default label, compilers can warn about an enumerator that has no case; the last
// return covers values outside the enumeration.
const char* PrivacyModeMediator::PhaseName(EPrModePhase phase) {
    switch (phase) {
        case Phase::E_PMP_ET_UnknowPhase:
            return "E_PMP_ET_UnknowPhase";
        case Phase::E_PMP_ET_StartUpPhase:
            return "E_PMP_ET_StartUpPhase";
        case Phase::E_PMP_ET_StartUpIntervalPhase:
            return "E_PMP_ET_StartUpIntervalPhase";
        case Phase::E_PMP_ET_AfterStartUpPhase:
            return "E_PMP_ET_AfterStartUpPhase";
        case Phase::E_PMP_ET_ShotDownPhase:
            return "E_PMP_ET_ShotDownPhase";
    }
    return "undefined state";
}

}  // namespace pnc::pnc_service::pnc_privacy_mode_mdt
