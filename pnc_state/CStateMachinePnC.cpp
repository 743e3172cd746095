/*
 * Keeps the PnC state and derives two attributes from it, availability and activation, telling
 * registered callbacks when one of them changes. Outside triggers (credential changes, the
 * activation switch, the cyclic check, factory reset, privacy mode) become external events; a
 * table picks the handler, which moves the state or recomputes values through internal events, and
 * ProcessExternalEvent then compares old and new values to decide whom to notify. All this runs
 * synchronously on the caller's thread under the state mutex. InitComponentsFactory has to precede
 * Run, which computes and announces the first values.
 */
#include "pnc_state/CStateMachinePnC.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <boost/any.hpp>

#include "app/CommonInfoDispatcher.h"
#include "pnc_state/CStateMachinePnCEvent.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_sm_pnc {
namespace {

using pnc_sm_events::CStateMachinePnCEventGroup;
using pnc_sm_events::CStateMachinePnCEventIntf;
using ExternalEvent = CStateMachinePnCIntf::ExternalEvent;
using ExternalEventId = CStateMachinePnCIntf::ESMPncExternalEvent;
using InternalEvent = pnc_sm_events::CStateMachinePnCInternalEventT;
using InternalEventId = CStateMachinePnC::ESMPncInternalEvent;
using State = CStateMachinePnC::ESMPncStateType;
using Availability = CStateMachinePnC::ESMPncAvailabilityTypeAttribute;
using Activation = CStateMachinePnC::ESMPncActivationTypeAttribute;

// Inclusive range of the external event ids that share the credential handler; it has to stay in
// step with the ids of ESMPncExternalEvent.
constexpr std::uint8_t kFirstCredentialEvent = 1;
constexpr std::uint8_t kLastCredentialEvent = 11;

// Runs every callback of a list, newest first; one that is empty or throws is
// logged and the others still run. The values are copies taken when the
// change was made, so a callback's reference never sees a later change.
template <typename Callbacks, typename... Values>
void RunCallbacks(const ara::log::Logger& logger, const char* operation, const Callbacks& callbacks,
                  const Values&... values) {
    for (const auto& callback : callbacks) {
        try {
            callback(values...);
        } catch (const std::bad_function_call& error) {
            logger.LogInfo() << operation << " - callback fnc is out of scope: " << error.what();
        } catch (...) {
            logger.LogInfo() << operation << " - callback fnc generically exception!";
        }
    }
}

}  // namespace

// The factory reset trigger is a callable that SetElementRef hands out. It captures this, so the
// state machine must outlive every copy of it. It takes the state mutex itself and therefore must
// not be invoked by code that already runs under that mutex. The dispatch table is filled here, so
// events find their handlers even before InitComponentsFactory.
CStateMachinePnC::CStateMachinePnC()
    : TriggerFactoryResetEvent([this] {
          std::lock_guard<std::mutex> lock(m_state_machine_mutex);
          m_logger.LogInfo() << "CStateMachinePnC::TriggerFactoryResetEvent call";
          ProcessExternalEvent(ExternalEvent(ExternalEventId::ESMPncExtEvent_FactoryReset));
          return true;
      }),
      m_logger(ara::log::CreateLogger("SMPN", "State Machine PnC")) {
    BuildProcessExternalEventDispatchTable();
}

// Run does not announce the activation switch, so these callbacks hear only of later changes made
// through SetPnCActive.
void CStateMachinePnC::RegisterCallBackFncFor_PncActiveChanged(const PncActiveChangedCallback& callback) {
    m_pnc_active_callbacks.push_front(callback);
}

// The register methods take no lock, so callbacks should be in place before events can arrive. One
// registered before Run also receives the initial state; one added later waits for the next
// change.
void CStateMachinePnC::RegisterCallBackFncFor_CurrentStateChanged(const CurrentStateChangedCallback& callback) {
    m_state_callbacks.push_front(callback);
}

void CStateMachinePnC::RegisterCallBackFncFor_AvailabilityTypeAtrbChanged(
    const AvailabilityTypeAtrbChangedCallback& callback) {
    m_availability_callbacks.push_front(callback);
}

void CStateMachinePnC::RegisterCallBackFncFor_ActiveTypeAtrbChanged(const ActiveTypeAtrbChangedCallback& callback) {
    m_activation_callbacks.push_front(callback);
}

void CStateMachinePnC::RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
    const AvailabilityOrActiveTypeAtrbChangedCallback& callback) {
    m_combined_callbacks.push_front(callback);
}

// Setting the value already held does nothing. Otherwise the flag is stored before the event, so
// its handling works with the new value. The activation mutex is taken before the state mutex;
// code running under the state mutex must therefore not call PnCIsActive or this method, or the
// two could block each other.
void CStateMachinePnC::SetPnCActive(bool&& active) {
    std::lock_guard<std::mutex> active_lock(m_pnc_active_mutex);
    if (active == m_pnc_is_active) {
        return;
    }
    m_pnc_is_active = active;
    {
        std::lock_guard<std::mutex> lock(m_state_machine_mutex);
        ProcessExternalEvent(ExternalEvent(ExternalEventId::ESMPncExtEvent_PncActivationChanged));
    }
    // Runs after the state mutex is released but with the activation mutex still held: these
    // callbacks may call GetCurrentState, but not PnCIsActive or SetPnCActive. They run even when
    // the switch left the state as it was, and after any state and attribute callbacks.
    Notify_PncActiveChanged();
}

// Takes the state mutex, which is not recursive, so state and attribute callbacks must use the
// value passed to them instead of calling this.
CStateMachinePnC::ESMPncStateType CStateMachinePnC::GetCurrentState() {
    std::lock_guard<std::mutex> lock(m_state_machine_mutex);
    return m_currentStateMachine;
}

bool CStateMachinePnC::PnCIsActive() {
    std::lock_guard<std::mutex> lock(m_pnc_active_mutex);
    return m_pnc_is_active;
}

// Accepts external events only; a null pointer or an event of another group is logged and dropped.
// The event is just read, so the caller's unique_ptr keeps owning it. The whole reaction,
// callbacks included, is over when this returns.
void CStateMachinePnC::ProcessEvent(std::unique_ptr<CStateMachinePnCEventIntf>&& event) {
    std::lock_guard<std::mutex> lock(m_state_machine_mutex);
    if (event && event->GetEvGroupType() == CStateMachinePnCEventGroup::ESMPncEvGroup_External) {
        ProcessExternalEvent(*event);
    } else {
        m_logger.LogInfo() << "CStateMachinePnC::ProcessEvent warning - event not processed";
    }
}

std::string CStateMachinePnC::ESMPNC_ST_names(const ESMPncStateType& state) const { return StateName(state); }

std::string CStateMachinePnC::ESMPNC_AvailTypeAtrb_names(const ESMPncAvailabilityTypeAttribute& availability) const {
    return AvailabilityName(availability);
}

std::string CStateMachinePnC::ESMPNC_ActivTypeAtrb_names(const ESMPncActivationTypeAttribute& activation) const {
    return ActivationName(activation);
}

// Takes no lock, so a callback that runs under the state mutex can call it.
CStateMachinePnC::ESMPncAvailabilityTypeAttribute CStateMachinePnC::GetAvailabilityTypeAttributeValue() const {
    return m_availTypeAtrb;
}

CStateMachinePnC::ESMPncActivationTypeAttribute CStateMachinePnC::GetActivationTypeAttributeValue() const {
    return m_activTypeAtrb;
}

void CStateMachinePnC::GetAvailAndActivTypeAttributeValue(ESMPncAvailabilityTypeAttribute& availability,
                                                          ESMPncActivationTypeAttribute& activation) const {
    availability = m_availTypeAtrb;
    activation = m_activTypeAtrb;
}

void CStateMachinePnC::Run() {
    if (m_running) {
        return;
    }
    {
        // The zorn servers already run, so their events may arrive meanwhile.
        std::lock_guard<std::mutex> lock(m_state_machine_mutex);
        // The order matters: attributes derive from the state, and the four announcements need
        // both. They are made unconditionally, so every listener of state or attributes gets a
        // starting value even if it equals the default. Recomputing the state relies on the
        // transitions set up by InitComponentsFactory.
        for (auto step : {InternalEventId::ESMPncIntEvent_RecomputeState,
                          InternalEventId::ESMPncIntEvent_RecomputeAttributes,
                          InternalEventId::ESMPncIntEvent_CurrentStateChanged,
                          InternalEventId::ESMPncIntEvent_AvailabilityAtrbChanged,
                          InternalEventId::ESMPncIntEvent_ActivationAtrbChanged,
                          InternalEventId::ESMPncIntEvent_AvailabilityOrActivationAtrbChanged}) {
            GenerateAndProcessInternalEvent(std::move(step));
        }
    }
    m_running = true;
}

// The guard keeps a second call from building the conditions and transitions again.
void CStateMachinePnC::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    InitBuildingConditions();
    InitBuildingTransitions();
    m_factory_done = true;
}

// Accepts only the certificate handler and gives it the factory reset trigger in return. Errors do
// not reach the caller, they are only logged.
void CStateMachinePnC::SetElementRef(pnc_utilities::PNC_ELEMENT_TYPE& kind,
                                     std::shared_ptr<CPnCFacadeElement> element) {
    if (kind != pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler) {
        m_logger.LogInfo() << "CStateMachinePnC::SetElementRef ERROR!";
        return;
    }
    try {
        m_CCHandler =
            std::dynamic_pointer_cast<pnc_contr_certif::pnc_contr_certif_intf::CCH_SM_PNC_AbstractInterface>(element);
        // A null element or one of another type ends here, before element is dereferenced. The
        // throw goes straight to the catch below; m_CCHandler is then null and no trigger has been
        // registered.
        if (!m_CCHandler) {
            throw std::invalid_argument("element 2 is no contract certificate handler");
        }
        // The any holds a copy of the trigger under its exact type, so the receiver has to cast to
        // that same type.
        element->RegisterCallbackRoutine(pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger,
                                         boost::any(TriggerFactoryResetEvent));
    } catch (...) {
        m_logger.LogInfo() << "CStateMachinePnC::SetElementRef ERROR - EXCEPTION!";
    }
}

// pr_mode is only logged. RecomputeAttributes asks the info dispatcher for the mode, so the
// dispatcher must already answer with the new value when this is called.
void CStateMachinePnC::PrivacyModeUpdate(bool pr_mode) {
    m_logger.LogInfo() << "CStateMachinePnC::PrivacyModeUpdate notified for pr_mode = " << pr_mode;
    std::lock_guard<std::mutex> lock(m_state_machine_mutex);
    ProcessExternalEvent(ExternalEvent(ExternalEventId::ESMPncExtEvent_PrivacyModeChanged));
}

void CStateMachinePnC::BuildProcessExternalEventDispatchTable() {
    BuildPEVDispatchTable_TEEDataChanged();
    BuildPEVDispatchTable_OtherProceduralEvents();
}

void CStateMachinePnC::BuildPEVDispatchTable_TEEDataChanged() {
    for (std::uint8_t id = kFirstCredentialEvent; id <= kLastCredentialEvent; ++id) {
        m_external_event_dispatch[id] = [this] { ProcessExternalEventUpdate_TEE_data_changed(); };
    }
}

// Each handler only changes the state or the attributes. Comparing and notifying is left to
// ProcessExternalEvent, so a new entry needs no notification of its own.
void CStateMachinePnC::BuildPEVDispatchTable_OtherProceduralEvents() {
    const auto id = [](ExternalEventId event) { return static_cast<std::uint8_t>(event); };
    m_external_event_dispatch[id(ExternalEventId::ESMPncExtEvent_PncActivationChanged)] = [this] {
        ProcessExternalEventUpdate_pnc_activation_changed();
    };
    // Sent by the authentic time monitor when time arrives. The credentials are refreshed first,
    // then the state is computed from scratch; without a handler the state is still recomputed.
    // The refresh call is made under the state mutex, so it must not lead back into ProcessEvent
    // on this thread.
    m_external_event_dispatch[id(ExternalEventId::ESMPncExtEvent_CrtAvailabilityCyclicCheck)] = [this] {
        if (m_CCHandler) {
            m_CCHandler->SM_PNC_CCH_TriggerRefresh_AllCrtTypes();
        } else {
            m_logger.LogInfo() << "CStateMachinePnC::ProcessExternalEvent error: m_CCHandler = NULL";
        }
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_RecomputeState);
    };
    m_external_event_dispatch[id(ExternalEventId::ESMPncExtEvent_FactoryReset)] = [this] {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_RecomputeState);
    };
    // Privacy mode has no influence on the state, so only the attributes are recomputed and no
    // state callback follows.
    m_external_event_dispatch[id(ExternalEventId::ESMPncExtEvent_PrivacyModeChanged)] = [this] {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_RecomputeAttributes);
    };
}

// Needs the state mutex. Compares snapshots from before and after the handler, so values held only
// in between, such as the Unknown set during a recomputation, are not announced. Example with
// privacy mode off: going from Enabled to Ready_and_Active changes availability from private to
// publicAndPrivate and activation from inactive to active, so the state, availability, activation
// and combined callbacks run in this order.
void CStateMachinePnC::ProcessExternalEvent(const CStateMachinePnCEventIntf& event) {
    const State state_before = m_currentStateMachine;
    const Availability availability_before = m_availTypeAtrb;
    const Activation activation_before = m_activTypeAtrb;

    const std::uint8_t id = event.GetEventTypeT();
    try {
        // An id without an entry makes at() throw. Exceptions from a handler end in the same catch
        // and the same message, and the comparison below still announces whatever the handler had
        // changed by then.
        m_external_event_dispatch.at(id)();
    } catch (...) {
        m_logger.LogError() << "CStateMachinePnC::ProcessExternalEvent error: event type not mapped: " << id;
    }

    if (m_currentStateMachine != state_before) {
        // Attributes are brought up to date before the state callbacks run, so a callback that
        // reads them finds values that fit the new state.
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_RecomputeAttributes);
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_CurrentStateChanged);
    }
    const bool availability_changed = m_availTypeAtrb != availability_before;
    const bool activation_changed = m_activTypeAtrb != activation_before;
    if (availability_changed) {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_AvailabilityAtrbChanged);
    }
    if (activation_changed) {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_ActivationAtrbChanged);
    }
    // Runs once even if both attributes changed, after the single callbacks. With privacy mode
    // off, going from Ready_and_Active to Ready_and_Inactive leaves availability alone, so only
    // the activation and the combined callbacks follow the state callbacks.
    if (availability_changed || activation_changed) {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_AvailabilityOrActivationAtrbChanged);
    }
}

// There is no queue: the event is carried out before this returns, so the order of calls is the
// order of effects. Id 0 is ignored.
void CStateMachinePnC::GenerateAndProcessInternalEvent(ESMPncInternalEvent&& event_id) {
    if (static_cast<std::uint8_t>(event_id) == 0) {
        return;
    }
    ProcessInternalEvent(InternalEvent(event_id));
}

// The two recompute events change values without telling anyone; the four changed events tell the
// callbacks without checking that something changed. The caller has to combine them properly.
void CStateMachinePnC::ProcessInternalEvent(const CStateMachinePnCEventIntf& event) {
    switch (static_cast<InternalEventId>(event.GetEventTypeT())) {
        case InternalEventId::ESMPncIntEvent_CurrentStateChanged:
            Notify_CurrentStateChanged();
            break;
        case InternalEventId::ESMPncIntEvent_RecomputeState:
            RecomputeCurrentlyStateMachine();
            break;
        case InternalEventId::ESMPncIntEvent_RecomputeAttributes:
            RecomputeAttributes();
            break;
        case InternalEventId::ESMPncIntEvent_AvailabilityAtrbChanged:
            Notify_AvailabilityTypeAtrbChanged();
            break;
        case InternalEventId::ESMPncIntEvent_ActivationAtrbChanged:
            Notify_ActiveTypeAtrbChanged();
            break;
        case InternalEventId::ESMPncIntEvent_AvailabilityOrActivationAtrbChanged:
            Notify_AvailabilityOrActiveTypeAtrbChanged();
            break;
        default:
            m_logger.LogInfo() << "CStateMachinePnC::ProcessInternalEvent in - event Unknown Type";
            break;
    }
}

// Tries the transitions that lead out of the present state first and recomputes from scratch only
// when none applies. A state above Ready_and_Inactive is left alone.
void CStateMachinePnC::ProcessExternalEventUpdate_TEE_data_changed() {
    if (m_currentStateMachine > State::ESMPncStatus_PnC_Ready_and_Inactive) {
        return;
    }
    State next = State::ESMPncStatus_Unknown;
    if (CheckToPerformTransitionsList(TransitionsOfState(m_currentStateMachine), next)) {
        m_currentStateMachine = next;
    } else {
        GenerateAndProcessInternalEvent(InternalEventId::ESMPncIntEvent_RecomputeState);
    }
}

void CStateMachinePnC::ProcessExternalEventUpdate_pnc_activation_changed() {
    // Below the enabled state the switch has nothing to change.
    if (m_currentStateMachine >= State::ESMPncStatus_PnC_Enabled) {
        ProcessExternalEventUpdate_TEE_data_changed();
    }
}

// Unlike the credential handler this does not depend on the present state. If no candidate's
// conditions hold, the state remains Unknown, for which RecomputeAttributes gives availability
// none.
void CStateMachinePnC::RecomputeCurrentlyStateMachine() {
    m_currentStateMachine = State::ESMPncStatus_Unknown;
    // Trying the candidates of 5, 4, 3, 2 and 1 in turn makes the first of
    // 4, 5, 3, 2, 1 whose conditions hold the state.
    for (const auto current : {State::ESMPncStatus_PnC_Ready_and_Inactive, State::ESMPncStatus_PnC_Ready_and_Active,
                               State::ESMPncStatus_PnC_Enabled, State::ESMPncStatus_PnC_NotReady,
                               State::ESMPncStatus_InitialTrustAnchorNotReady}) {
        State found = State::ESMPncStatus_Unknown;
        if (CheckToPerformTransitionsList(TransitionsOfState(current), found)) {
            m_currentStateMachine = found;
            return;
        }
    }
    m_logger.LogInfo() << "CStateMachinePnC::RecomputeCurrentlyStateMachine - event Unknown Type";
}

// Availability follows from the state alone, activation from state and privacy mode. For example,
// Ready_and_Active with privacy mode on gives publicAndPrivate and inactivePrivacy; with it off,
// publicAndPrivate and active. States not listed in the switch give none and inactive.
void CStateMachinePnC::RecomputeAttributes() {
    // Starts as true and is overwritten only by a successful query, so an unknown privacy mode
    // counts as switched on.
    bool privacy_mode = true;
    if (!GetPrivacyModeFromDispatcher(privacy_mode)) {
        m_logger.LogInfo() << "CStateMachinePnC::RecomputeAttributes() -> GetPrivacyModeFromDispatcher() FAILED!";
    }
    Availability availability = Availability::ESMPncAvailabilityTypeAtrb_avail_none;
    Activation activation = Activation::ESMPncActivationTypeAtrb_inactive;
    switch (m_currentStateMachine) {
        case State::ESMPncStatus_PnC_Ready_and_Active:
            availability = Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate;
            activation = Activation::ESMPncActivationTypeAtrb_active;
            break;
        case State::ESMPncStatus_PnC_Ready_and_Inactive:
            availability = Availability::ESMPncAvailabilityTypeAtrb_avail_publicAndPrivate;
            break;
        case State::ESMPncStatus_PnC_Enabled:
            availability = Availability::ESMPncAvailabilityTypeAtrb_avail_private;
            break;
        default:
            break;
    }
    m_availTypeAtrb = availability;
    // Privacy mode overrides whatever activation the state gave, also in states that would be
    // merely inactive.
    m_activTypeAtrb = privacy_mode ? Activation::ESMPncActivationTypeAtrb_inactivePrivacy : activation;
    m_logger.LogInfo() << "CStateMachinePnC::RecomputeAttributes PrivacyMode is " << privacy_mode;
    m_logger.LogInfo() << "CStateMachinePnC::RecomputeAttributes m_availTypeAtrb = " << AvailabilityName(availability);
    m_logger.LogInfo() << "CStateMachinePnC::RecomputeAttributes m_activTypeAtrb = "
                       << ActivationName(m_activTypeAtrb);
}

// Leaves privacy_mode untouched on failure; the caller's default depends on this.
bool CStateMachinePnC::GetPrivacyModeFromDispatcher(bool& privacy_mode) const {
    using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
    boost::any answer;
    if (CommonInfoDispatcher::instance().GetInfoData(answer,
                                                     pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode)) {
        // The pointer form of any_cast gives null for any type other than bool instead of
        // throwing, so an unexpected answer counts as a failed query.
        if (const bool* mode = boost::any_cast<bool>(&answer)) {
            privacy_mode = *mode;
            return true;
        }
    }
    m_logger.LogInfo() << "CStateMachinePnC::GetPrivacyModeFromDispatcher FAILED";
    return false;
}

// Runs under the state mutex, as do the attribute notifications below; only the activation switch
// is announced under its own mutex instead. Callbacks must therefore not feed events back into the
// state machine on the same thread.
void CStateMachinePnC::Notify_CurrentStateChanged() {
    const State state = m_currentStateMachine;
    m_logger.LogInfo() << "CStateMachinePnC::Notify_CurrentStateChanged - m_currentStateMachine = "
                       << StateName(state);
    RunCallbacks(m_logger, "CStateMachinePnC::Notify_CurrentStateChanged", m_state_callbacks, state);
}

void CStateMachinePnC::Notify_PncActiveChanged() {
    const bool active = m_pnc_is_active;
    m_logger.LogInfo() << "CStateMachinePnC::Notify_PncActiveChanged - m_pnc_is_active = " << active;
    RunCallbacks(m_logger, "CStateMachinePnC::Notify_PncActiveChanged", m_pnc_active_callbacks, active);
}

void CStateMachinePnC::Notify_AvailabilityTypeAtrbChanged() {
    const Availability availability = m_availTypeAtrb;
    m_logger.LogInfo() << "CStateMachinePnC::Notify_AvailabilityTypeAtrbChanged - m_availTypeAtrb = "
                       << AvailabilityName(availability);
    RunCallbacks(m_logger, "CStateMachinePnC::Notify_AvailabilityTypeAtrbChanged", m_availability_callbacks,
                 availability);
}

void CStateMachinePnC::Notify_ActiveTypeAtrbChanged() {
    const Activation activation = m_activTypeAtrb;
    m_logger.LogInfo() << "CStateMachinePnC::Notify_ActiveTypeAtrbChanged - m_activTypeAtrb = "
                       << ActivationName(activation);
    RunCallbacks(m_logger, "CStateMachinePnC::Notify_ActiveTypeAtrbChanged", m_activation_callbacks, activation);
}

// For listeners that need both attributes as a pair. A listener that is also registered for a
// single attribute hears of the same change twice, the single call first.
void CStateMachinePnC::Notify_AvailabilityOrActiveTypeAtrbChanged() {
    const Availability availability = m_availTypeAtrb;
    const Activation activation = m_activTypeAtrb;
    m_logger.LogInfo() << "CStateMachinePnC::Notify_AvailabilityOrActiveTypeAtrbChanged - m_availTypeAtrb = "
                       << AvailabilityName(availability) << " - m_activTypeAtrb = " << ActivationName(activation);
    RunCallbacks(m_logger, "CStateMachinePnC::Notify_AvailabilityOrActiveTypeAtrbChanged", m_combined_callbacks,
                 availability, activation);
}

}  // namespace pnc::pnc_service::pnc_sm_pnc
