/*
 * Fills one component map in three phases and does all later work by looking up kinds in it. A
 * phase adds what the factory yields, hands over references where there are any, and only then
 * initialises and runs. The tables below name kinds alone, so an absent component drops out of its
 * hand-overs and orders without further code. Each phase sets a done flag, which enforces the
 * sequence, and stores a result. State changes travel from the platform client through the stored
 * callback to the shutdown subject, which must therefore exist before the client and outlive it.
 */
#include "app/MainComponentsManager.h"

#include <array>
#include <utility>

#include "app/CommonInfoDispatcher.h"
#include "app/ObserverInterface.h"
#include "platform/log/Logging.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "pnc_state/PrivacyModeSubjectIntf.h"

namespace pnc {
namespace {

using ComponentKind = pnc_utilities::PNC_COMPONENT_TYPE;
using ElementKind = pnc_utilities::PNC_ELEMENT_TYPE;
using InfoKind = pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc_common::info_dispatcher::CommonInfoDispatcher;
using pnc_common::info_dispatcher::CommonInfoDispatcherIntf;
using pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf;
using pnc_service::pnc_privacy_mode_mdt::PrivacyModeSubjectIntf;

// Initialise-and-run orders of the phases.
const std::vector<ComponentKind> kPhase1Order{ComponentKind::E_PNC_CT_AuthentictimeClient,
                                              ComponentKind::E_PNC_CT_ImmobilizerClient};
// The mediator stands last, so Run has already been called on the two components handed to it in
// InitPhase_2 when its own turn comes.
const std::vector<ComponentKind> kPhase2Order{ComponentKind::E_PNC_CT_PrivacysetupClient,
                                              ComponentKind::E_PNC_CT_Persistence,
                                              ComponentKind::E_PNC_CT_PrivacyModeMediator};
// Names six of the eight components that InitPhase_last adds. The container handler and the
// validity-check timer have no fixed place and are picked up by the empty-list pass that follows.
const std::vector<ComponentKind> kPhaseLastOrder{
    ComponentKind::E_PNC_CT_StateMachinePnC,      ComponentKind::E_PNC_CT_TrelAdapterClient,
    ComponentKind::E_PNC_CT_AuthenticationService, ComponentKind::E_PNC_CT_DiagInterface,
    ComponentKind::E_PNC_CT_ZornManager,          ComponentKind::E_PNC_CT_AuthentictimeMonitor};

// Which element each component receives, in this order.
const std::array<std::pair<ElementKind, ComponentKind>, 4> kElementHandOvers{{
    {ElementKind::E_PNC_ET_StateMachineAuthentication, ComponentKind::E_PNC_CT_AuthenticationService},
    {ElementKind::E_PNC_ET_ContractsCertificatesHandler, ComponentKind::E_PNC_CT_AuthenticationService},
    {ElementKind::E_PNC_ET_ContractsCertificatesHandler, ComponentKind::E_PNC_CT_StateMachinePnC},
    {ElementKind::E_PNC_ET_ContractsCertificatesHandler, ComponentKind::E_PNC_CT_ZornManager},
}};

// Which component (first) each component (second) receives, in this order.
const std::array<std::pair<ComponentKind, ComponentKind>, 12> kComponentHandOvers{{
    {ComponentKind::E_PNC_CT_StateMachinePnC, ComponentKind::E_PNC_CT_AuthenticationService},
    {ComponentKind::E_PNC_CT_TrelAdapterClient, ComponentKind::E_PNC_CT_AuthenticationService},
    {ComponentKind::E_PNC_CT_TrelAdapterClient, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_DiagInterface, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_Persistence, ComponentKind::E_PNC_CT_DiagInterface},
    {ComponentKind::E_PNC_CT_Persistence, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_ContainerHandler, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_StateMachinePnC, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_StateMachinePnC, ComponentKind::E_PNC_CT_ValidityCheckTimer},
    {ComponentKind::E_PNC_CT_ValidityCheckTimer, ComponentKind::E_PNC_CT_ZornManager},
    {ComponentKind::E_PNC_CT_StateMachinePnC, ComponentKind::E_PNC_CT_AuthentictimeMonitor},
    {ComponentKind::E_PNC_CT_AuthentictimeMonitor, ComponentKind::E_PNC_CT_ZornManager},
}};

}  // namespace

// The stored callback captures this, so the manager must stay at the same address for as long as
// m_component_client exists.
MainComponentsManager::MainComponentsManager(std::shared_ptr<CComponentsFactory> componentsFactory,
                                             std::shared_ptr<pnc_common::CCommonElementsFactory> elementsFactory)
    : m_comp_clt_callback([this](const ara::stm::ComponentClient& client, unsigned int state,
                                 const std::string& stateName) { ComponentClientCallback(client, state, stateName); }),
      m_logger(ara::log::CreateLogger("MCPM", "MainComponentsManager feature")),
      m_components_factory(std::move(componentsFactory)),
      m_elements_factory(std::move(elementsFactory)) {}

bool MainComponentsManager::InitAllPhases() {
    const auto logInconsistent = [this] {
        m_logger.LogError()
            << "MainComponentsManager::InitAllPhases: something FAILED null pointers, missing or wrong "
               "initialization order: counter = "
            << m_component_counter;
    };
    // One phase run on its own is enough to refuse the whole call, so a caller uses either this
    // method or the three separate ones.
    if (m_phase_1_done || m_phase_2_done || m_phase_last_done) {
        logInconsistent();
        return false;
    }
    // The phase results are read by the caller through AllPhasesSucceeded.
    InitPhase_1();
    InitPhase_2();
    InitPhase_last();
    // Only the state of the map decides the return value. If a component throws in phase 1 but the
    // map is consistent, this still returns true while AllPhasesSucceeded returns false.
    if (!ComponentsConsistent()) {
        logInconsistent();
        return false;
    }
    return true;
}

bool MainComponentsManager::InitPhase_1() {
    if (m_phase_1_done) {
        m_logger.LogError() << "MainComponentsManager::InitPhase_1 warning - wrong phase order or phase already "
                               "executed!";
        return m_phase_1_result;
    }
    // Set before any work, so a phase that fails halfway is not run a second time; later calls
    // just return the stored result.
    m_phase_1_done = true;
    AddComponent(ComponentKind::E_PNC_CT_ImmobilizerClient, m_components_factory->ImmobilizerClient());
    AddComponent(ComponentKind::E_PNC_CT_AuthentictimeClient, m_components_factory->AuthentictimeClient());
    // The order table is const and the parameter is an rvalue reference, hence the temporary copy.
    m_phase_1_result = InitAndRunComp(std::vector<ComponentKind>(kPhase1Order));
    // The providers are registered whatever the phase result is, and only after their Run has been
    // attempted.
    AddInfoToDispatcher(InfoKind::E_CIDT_VIN, ComponentKind::E_PNC_CT_ImmobilizerClient);
    AddInfoToDispatcher(InfoKind::E_CIDT_AuthenticTime, ComponentKind::E_PNC_CT_AuthentictimeClient);
    return m_phase_1_result;
}

bool MainComponentsManager::InitPhase_2() {
    // Called too early, the phase returns the initial false and leaves its flag unset, so it can
    // still run once phase 1 is done. Called twice, it returns the result of the first run.
    if (!m_phase_1_done || m_phase_2_done) {
        m_logger.LogError() << "MainComponentsManager::InitPhase_2 warning - wrong phase order or phase already "
                               "executed!";
        return m_phase_2_result;
    }
    m_phase_2_done = true;
    AddComponent(ComponentKind::E_PNC_CT_PrivacysetupClient, m_components_factory->PrivacysetupClient());
    AddComponent(ComponentKind::E_PNC_CT_Persistence, m_components_factory->Persistence());
    AddComponent(ComponentKind::E_PNC_CT_PrivacyModeMediator, m_components_factory->PrivacyModeMediator());
    // Both references are handed over before InitAndRunComp, so the mediator already has them when
    // its InitComponentsFactory is called.
    SetCompRefToComp(ComponentKind::E_PNC_CT_PrivacysetupClient, ComponentKind::E_PNC_CT_PrivacyModeMediator);
    SetCompRefToComp(ComponentKind::E_PNC_CT_Persistence, ComponentKind::E_PNC_CT_PrivacyModeMediator);
    m_phase_2_result = InitAndRunComp(std::vector<ComponentKind>(kPhase2Order));
    AddInfoToDispatcher(InfoKind::E_CIDT_PrivacyMode, ComponentKind::E_PNC_CT_PrivacyModeMediator);
    return m_phase_2_result;
}

bool MainComponentsManager::InitPhase_last() {
    // Only the done flags count here: a phase that ran and failed does not keep the last one from
    // running.
    if (!m_phase_1_done || !m_phase_2_done || m_phase_last_done) {
        m_logger.LogError() << "MainComponentsManager::InitPhase_last warning - wrong phase order or phase "
                               "already executed!";
        return m_phase_last_result;
    }
    m_phase_last_done = true;
    // The builder needs the persistence that phase 2 put into the map. If it is absent or does not
    // implement TokenChangeRecords, the cast yields null and the builder is created with a null
    // pointer.
    m_elements_builder = std::make_unique<pnc_common::CCommonElementsBuilder>(
        m_elements_factory,
        std::dynamic_pointer_cast<pnc_common::TokenChangeRecords>(Component(ComponentKind::E_PNC_CT_Persistence)));
    m_nlohmann_wrapper = std::make_shared<pnc_common::NlohmannWrapper>();
    m_json_parser = std::make_shared<pnc_common::JsonParser>(m_nlohmann_wrapper);
    m_botan_wrapper = std::make_shared<pnc_common::BotanWrapper>();
    m_base64 = std::make_shared<pnc_common::Base64>(m_botan_wrapper);
    // make_shared throws and never returns null, so in effect this is the result of Init. A false
    // does not end the phase; it is only counted in the result at the end.
    const bool auxiliaryResult =
        m_elements_builder->Init() && m_nlohmann_wrapper && m_json_parser && m_botan_wrapper && m_base64;
    ara::log::DefaultLogger().LogInfo() << "MainComponentsManager::InitPhase_last: aux objects build result = "
                                        << auxiliaryResult;

    AddComponent(ComponentKind::E_PNC_CT_AuthenticationService, m_components_factory->AuthenticationService());
    AddComponent(ComponentKind::E_PNC_CT_TrelAdapterClient, m_components_factory->TrelAdapterClient());
    AddComponent(ComponentKind::E_PNC_CT_StateMachinePnC, m_components_factory->StateMachinePnC());
    AddComponent(ComponentKind::E_PNC_CT_ZornManager, m_components_factory->ZornManager());
    AddComponent(ComponentKind::E_PNC_CT_DiagInterface, m_components_factory->DiagInterface());
    // Needs the Base64 and parser objects, which is why those are built before the components.
    AddComponent(ComponentKind::E_PNC_CT_ContainerHandler,
                 m_components_factory->ContainerHandler(m_base64, m_json_parser));
    AddComponent(ComponentKind::E_PNC_CT_ValidityCheckTimer,
                 m_components_factory->ValidityCheckTimer(kValidityCheckPeriod));
    AddComponent(ComponentKind::E_PNC_CT_AuthentictimeMonitor, m_components_factory->AuthentictimeMonitor());

    // The hand-overs need all the components in the map, because a kind that is not found is
    // skipped and not tried again. They also come before InitAndRunComp, so that initialisation
    // finds the references in place.
    BuildElementsDependencyInjections();
    BuildComponentsDependencyInjections();
    const bool orderedResult = InitAndRunComp(std::vector<ComponentKind>(kPhaseLastOrder));
    // Goes over the whole map, including phases 1 and 2. Components that report themselves done
    // and running are passed over, so this reaches the two kinds missing from the order table and
    // any component that an earlier exception left behind. Success here does not alter the stored
    // results of the earlier phases.
    const bool remainingResult = InitAndRunComp({});
    RegPrivacyModeObs(ComponentKind::E_PNC_CT_ZornManager);
    RegPrivacyModeObs(ComponentKind::E_PNC_CT_StateMachinePnC);
    // The call stands first in the chain on purpose: behind a false operand, short-circuit
    // evaluation would skip it and no client would be created.
    m_phase_last_result = InitComponentClientAndShutDown() && auxiliaryResult && orderedResult && remainingResult;
    return m_phase_last_result;
}

bool MainComponentsManager::AllPhasesSucceeded() const {
    return m_phase_1_done && m_phase_2_done && m_phase_last_done && m_phase_1_result && m_phase_2_result &&
           m_phase_last_result;
}

bool MainComponentsManager::InitAndRunComp(std::vector<ComponentKind>&& kinds) {
    try {
        std::vector<std::shared_ptr<CPnCFacadeComponent>> selected;
        // The map is unordered, so an empty list gives no particular order. Components that depend
        // on an order have to be passed in a list.
        if (kinds.empty()) {
            for (const auto& entry : m_components) {
                selected.push_back(entry.second);
            }
        } else {
            // An absent kind is not a failure: with three kinds listed and one in the map, that
            // one is initialised and run and the result is true.
            for (const ComponentKind kind : kinds) {
                if (auto component = Component(kind)) {
                    selected.push_back(std::move(component));
                }
            }
        }
        // Every listed component is initialised before the first of them runs.
        for (const auto& component : selected) {
            // This check and the IsRunning check below let a component be selected by several
            // invocations without being set up or started twice.
            if (!component->IsFactoryDone()) {
                component->InitComponentsFactory();
            }
        }
        for (const auto& component : selected) {
            if (!component->IsRunning()) {
                component->Run();
            }
        }
        return true;
    } catch (...) {
        // After an exception in the first loop, this call has run none of the selected components.
        // After one in the second loop, those before the failing one have been run and are not
        // stopped here.
        m_logger.LogError() << "MainComponentsManager::InitAndRunComp exception - FAILED";
        return false;
    }
}

void MainComponentsManager::SetCompRefToComp(ComponentKind&& source, ComponentKind&& destination) {
    const auto sourceComponent = Component(source);
    const auto destinationComponent = Component(destination);
    // Absence is logged at debug level only, since AddComponent has already warned about a
    // component that the factory did not yield. When both are absent, the message names the
    // source.
    if (!sourceComponent || !destinationComponent) {
        m_logger.LogDebug() << "MainComponentsManager::SetCompRefToComp skipped: component type "
                            << (sourceComponent ? destination : source) << " absent";
        return;
    }
    try {
        // The source kind goes along with the pointer and tells the destination which component it
        // is given.
        destinationComponent->SetComponentRef(source, sourceComponent);
    } catch (...) {
        m_logger.LogError() << "MainComponentsManager::SetCompRefToComp exception - FAILED";
    }
}

void MainComponentsManager::SetElemRefToComp(ElementKind&& element, ComponentKind&& destination) {
    const auto destinationComponent = Component(destination);
    if (!destinationComponent) {
        m_logger.LogDebug() << "MainComponentsManager::SetElemRefToComp skipped: component type " << destination
                            << " absent";
        return;
    }
    // The elements builder is created in InitPhase_last, so this method must not be called before
    // that point.
    try {
        // Element() logs a missing element; nobody is handed an empty one.
        if (auto elementObject = m_elements_builder->Element(element)) {
            destinationComponent->SetElementRef(element, std::move(elementObject));
        }
    } catch (...) {
        m_logger.LogError() << "MainComponentsManager::SetElemRefToComp exception - FAILED for the component type "
                            << destination;
    }
}

void MainComponentsManager::AddInfoToDispatcher(InfoKind&& info, ComponentKind&& provider) {
    try {
        // A component that is absent or is no provider gives an empty pointer, which is registered
        // all the same. Requests for that kind are then answered with false, as for a provider
        // that has gone.
        const std::weak_ptr<CommonInfoDispatcherIntf> weakProvider =
            std::dynamic_pointer_cast<CommonInfoDispatcherIntf>(Component(provider));
        CommonInfoDispatcher::instance().AddInfo(std::move(info), weakProvider);
    } catch (...) {
        m_logger.LogError() << "MainComponentsManager::AddInfoToDispatcher exception - FAILED";
    }
}

void MainComponentsManager::RegPrivacyModeObs(ComponentKind&& observer) {
    try {
        const auto observerComponent = Component(observer);
        const auto mediatorComponent = Component(ComponentKind::E_PNC_CT_PrivacyModeMediator);
        // An absent component is an expected case and logged at debug level, whereas a present one
        // that lacks the needed interface is logged as an error below. If both are absent, the
        // observer is named.
        if (!observerComponent || !mediatorComponent) {
            m_logger.LogDebug() << "MainComponentsManager::RegPrivacyModeObs skipped: component type "
                                << (observerComponent ? ComponentKind::E_PNC_CT_PrivacyModeMediator : observer)
                                << " absent";
            return;
        }
        // The component base class is cast sideways to an interface that the concrete component
        // may also implement; the result is null if it does not.
        const auto privacyObserver = std::dynamic_pointer_cast<PrivacyModeObserverIntf>(observerComponent);
        const auto privacySubject = std::dynamic_pointer_cast<PrivacyModeSubjectIntf>(mediatorComponent);
        if (!privacyObserver || !privacySubject) {
            m_logger.LogError() << "MainComponentsManager::RegPrivacyModeObs FAILED for the component type "
                                << observer;
            return;
        }
        privacySubject->RegisterObs(privacyObserver);
    } catch (...) {
        m_logger.LogError() << "MainComponentsManager::RegPrivacyModeObs exception - FAILED";
    }
}

bool MainComponentsManager::InitComponentClientAndShutDown() {
    // The subject is created once and kept on a repeated call. It has to exist before the client,
    // whose callback uses it.
    if (!m_shut_down) {
        m_shut_down = std::make_shared<pnc_service::shut_down_feature::ShutDown>();
    }
    // The observer is registered before the client exists: the client may
    // announce a state (even "kPrepSD") as soon as it is created.
    const auto persistence = std::dynamic_pointer_cast<pnc_service::shut_down_feature::ObserverInterface>(
        Component(ComponentKind::E_PNC_CT_Persistence));
    // Without a persistence the client is still created and state changes still reach the subject,
    // but the method returns false.
    const bool registered = m_shut_down && !m_components.empty() && persistence;
    if (registered) {
        m_shut_down->registerObserver(persistence);
    }
    // Only one client may listen at a time, so the earlier one goes first.
    m_component_client.reset();
    // Assignment alone would create the new client before releasing the old one, hence the
    // separate reset above.
    m_component_client = ara::stm::createComponentClient(m_component_client_name, m_comp_clt_callback);
    if (registered && m_component_client) {
        ara::log::DefaultLogger().LogInfo() << "MainComponentsManager::InitComponentClientAndShutDown: SUCCEESFFULLY "
                                               "Init ComponentClient and ShutDown obj";
        return true;
    }
    ara::log::DefaultLogger().LogInfo() << "MainComponentsManager::InitComponentClientAndShutDown: something "
                                           "FAILED when Init ComponentClient and ShutDown obj";
    return false;
}

// A separate pass over all the components, so that Stop has been attempted on each of them before
// EndAllStuffResources ends the first.
void MainComponentsManager::StopResources() const {
    ForEachComponentGuarded("StopResources", [](CPnCFacadeComponent& component) { component.Stop(); });
}

void MainComponentsManager::EndAllStuffResources() {
    ForEachComponentGuarded("EndAllStuffResources", [](CPnCFacadeComponent& component) { component.EndAllStuff(); });
    try {
        // The builder is still null if stop comes before InitPhase_last has run.
        if (m_elements_builder) {
            m_elements_builder->EndAllStuffElements();
        }
    } catch (...) {
        m_logger.LogError() << "MainComponentsManager::EndAllStuffResources exception - FAILED for the elements";
    }
    // The client lives until DestroyResources, so a state change may still arrive after this. It
    // then finds the subject with its observers removed.
    if (m_shut_down) {
        m_shut_down->removeObservers();
    }
    // The dispatcher is a process-wide singleton and does not go away with this manager, so its
    // cache thread has to be ended explicitly.
    CommonInfoDispatcher::instance().EndAllStaff();
}

void MainComponentsManager::DestroyResources() {
    // First, so that no state change is delivered while the rest goes.
    m_component_client.reset();
    // Drops only the map's own references; a component that is still shared elsewhere lives on
    // until the last holder lets go.
    m_components.clear();
    if (m_elements_builder) {
        m_elements_builder->ClearElements();
    }
    // Released after the client, because the callback uses this pointer for as long as the client
    // can deliver a state.
    m_shut_down.reset();
}

// The caller gets a share in the ownership, so the component stays alive while the result is held,
// even if the map is cleared.
std::shared_ptr<CPnCFacadeComponent> MainComponentsManager::Component(ComponentKind kind) const {
    const auto entry = m_components.find(kind);
    return entry == m_components.end() ? nullptr : entry->second;
}

void MainComponentsManager::ComponentClientCallback(const ara::stm::ComponentClient& client, unsigned int state,
                                                    const std::string& stateName) {
    ara::log::DefaultLogger().LogInfo() << "ComponentClient callback has been called for the state: " << stateName;
    // Read on the client's thread without a lock. This relies on the order kept elsewhere: the
    // pointer is set before the client is created and reset after the client is released.
    if (m_shut_down) {
        m_shut_down->notifyObservers(client, state, stateName);
    } else {
        ara::log::DefaultLogger().LogError() << "ComponentClient callback: m_shut_down ptr is NULL!";
    }
}

void MainComponentsManager::AddComponent(ComponentKind kind, std::shared_ptr<CPnCFacadeComponent> component) {
    if (!component) {
        m_logger.LogWarn() << "MainComponentsManager: component type " << kind << " not part of this build";
        return;
    }
    // Counted before the insertion, and emplace keeps an existing entry. Adding one kind twice
    // therefore gives a counter of 2 and a map size of 1, which ComponentsConsistent reports as
    // false.
    ++m_component_counter;
    m_components.emplace(kind, std::move(component));
}

void MainComponentsManager::BuildElementsDependencyInjections() {
    // The pairs are taken by value because the setters want rvalues, which the const table cannot
    // supply.
    for (auto [element, destination] : kElementHandOvers) {
        SetElemRefToComp(std::move(element), std::move(destination));
    }
}

void MainComponentsManager::BuildComponentsDependencyInjections() {
    // Each pair stands alone, so a missing component costs only its own pairs: without the
    // ZornManager, seven of the twelve are skipped and the other five are still handed over.
    for (auto [source, destination] : kComponentHandOvers) {
        SetCompRefToComp(std::move(source), std::move(destination));
    }
}

// A component that the factory did not yield is neither counted nor inserted, so it does no harm
// here: with 12 of 13 present, both numbers are 12. An empty map is inconsistent.
bool MainComponentsManager::ComponentsConsistent() const {
    bool consistent =
        !m_components.empty() && (m_component_counter == 0 || m_component_counter == m_components.size());
    for (const auto& entry : m_components) {
        consistent = consistent && entry.second != nullptr;
    }
    return consistent;
}

// The definition can stay in this source file because both callers are here; a call from another
// one would need it in the header. The order of the components is that of the unordered map, so no
// step may rely on another component having been handled first.
template <typename Step>
void MainComponentsManager::ForEachComponentGuarded(const char* stepName, Step step) const {
    for (const auto& [kind, component] : m_components) {
        if (!component) {
            continue;
        }
        // The try block is inside the loop, so an exception ends the step for one component and
        // not the whole pass.
        try {
            step(*component);
        } catch (...) {
            m_logger.LogError() << "MainComponentsManager::" << stepName << " exception - FAILED for the component type "
                                << kind;
        }
    }
}

}  // namespace pnc
